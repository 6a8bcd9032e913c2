#include "OrmivaleMCP/Tools/ScanTools.hpp"

#include "OrmivaleCore/SavedScans/SavedScan.hpp"
#include "OrmivaleMCP/Tools/ScanToolsOpened.hpp"
#include "OrmivaleMCP/Tools/UserHome.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ormivale {
namespace {

constexpr size_t cacheCapacity = 2;

// A text argument, or nothing when it is absent, of another type or empty.
std::optional<std::string> textArgument(const ScanTools::JSON& arguments, std::string_view name) {
    const auto found = arguments.find(name);
    if (found == arguments.end() || !found->is_string()) return std::nullopt;
    std::string text = found->get<std::string>();
    if (text.empty()) return std::nullopt;
    return text;
}

// The path a text argument names: a path as written, or the bytes of a "file://" URL, whose
// percent escapes name a file whose path is no UTF-8 (a JSON string cannot hold such bytes).
// Nothing for a malformed URL and for a NUL byte, which would cut the path short at the first
// system call and name another file.
std::optional<std::string> argumentPath(const std::string& text) {
    if (text.starts_with("file:")) {
        const auto url = URL::fromFileURLString(text);
        if (!url || url->path().find('\0') != std::string::npos) return std::nullopt;
        return url->path();
    }
    if (text.find('\0') != std::string::npos) return std::nullopt;
    return expandingTilde(text);
}

ToolError unusablePath(const std::string& text) {
    return ToolError{ScanTools::shownText(text) + " isn’t a path Ormivale can use. Give a path, or a file URL as "
                                                  "find_saved_scans writes one: file:// and the path, with % and two "
                                                  "hexadecimal digits for each escaped byte."};
}

} // namespace

FileNode ScanTools::scan(const JSON& arguments, std::string_view name) { return openScan(arguments, name).root; }

ScanTools::Opened ScanTools::openScan(const JSON& arguments, std::string_view name) {
    const auto value = textArgument(arguments, name);
    if (!value) {
        throw ToolError{"Give " + std::string(name) + " the path of a saved scan, a .ormivale file. find_saved_scans lists them."};
    }
    const auto path = argumentPath(*value);
    if (!path) throw unusablePath(*value);
    const URL url = URL::fileURL(*path, false).standardized().withDirectoryFlag(false);
    const auto noScan = [&] {
        return ToolError{"There’s no saved scan at " + *value + ". find_saved_scans lists the ones on this computer."};
    };
    const auto cannotRead = [&](std::string_view description) {
        std::string message = "Ormivale can’t read ";
        message.append(*value).append(": ").append(description);
        return ToolError{std::move(message)};
    };
    // The file is opened once and everything after (its stamp, its type, the reader) goes
    // through the descriptor, so that a path swapped meanwhile for a FIFO or another file
    // cannot block the server or be mistaken for the file it cached. The open itself does not
    // block on a FIFO.
    const int descriptor = open(url.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        if (errno == ENOENT || errno == ENOTDIR) throw noScan();
        throw cannotRead(description(SavedScanError::notASavedScan));
    }
    const struct Closer {
        int descriptor;
        ~Closer() { close(descriptor); }
    } closer{descriptor};
    const auto stamp = FileStamp::of(descriptor);
    if (!stamp) throw noScan();
    for (const Opened& entry : opened_) {
        if (entry.url == url && entry.file == *stamp) return entry;
    }
    // Only a regular file reaches the reader: a FIFO or a device could block the server or
    // read without end.
    if (!stamp->isRegularFile) throw cannotRead(description(SavedScanError::notASavedScan));
    ++readCount_;
    auto read = SavedScan::read(URL::fileURL("/proc/self/fd/" + std::to_string(descriptor), false));
    if (!read) throw cannotRead(description(read.error()));
    Opened added{url, *stamp, read->root()};
    std::erase_if(opened_, [&](const Opened& entry) { return entry.url == url; });
    opened_.insert(opened_.begin(), added);
    if (opened_.size() > cacheCapacity) opened_.pop_back();
    if (comparison_) {
        const auto cached = [&](const Opened& scan) {
            return std::any_of(opened_.begin(), opened_.end(), [&](const Opened& entry) { return entry.isSameFile(scan); });
        };
        if (!cached(comparison_->older) || !cached(comparison_->newer)) comparison_.reset();
    }
    return added;
}

FileNode ScanTools::node(const JSON& arguments, const FileNode& root) const {
    const auto value = textArgument(arguments, "folder");
    if (!value) return root;
    const auto expanded = argumentPath(*value);
    if (!expanded) throw unusablePath(*value);
    // The folder is looked up inside the scan only; nothing on disk is opened.
    const URL url = expanded->front() == '/' ? URL::fileURL(*expanded, true)
                                             : root.url().appendingPath(*expanded, true);
    if (const auto path = root.pathTo(url)) {
        if (auto found = root.nodeAt(*path)) return *found;
    }
    std::string message = *value;
    message.append(" isn’t in the scan of ").append(displayPath(root.url())).append(". list_folder shows what the scan holds.");
    throw ToolError{std::move(message)};
}

} // namespace ormivale
