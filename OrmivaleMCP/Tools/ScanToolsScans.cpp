#include "OrmivaleMCP/Tools/ScanTools.hpp"

#include "OrmivaleCore/SavedScans/SavedScan.hpp"
#include "OrmivaleMCP/Tools/ScanToolsOpened.hpp"
#include "OrmivaleMCP/Tools/UserHome.hpp"

#include <algorithm>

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

} // namespace

FileNode ScanTools::scan(const JSON& arguments, std::string_view name) {
    const auto value = textArgument(arguments, name);
    if (!value) {
        throw ToolError{"Give " + std::string(name) + " the path of a saved scan, a .ormivale file. find_saved_scans lists them."};
    }
    const URL url = URL::fileURL(expandingTilde(*value), false).standardized().withDirectoryFlag(false);
    const auto stamp = FileStamp::of(url);
    if (!stamp) {
        throw ToolError{"There’s no saved scan at " + *value + ". find_saved_scans lists the ones on this computer."};
    }
    for (const Opened& entry : opened_) {
        if (entry.url == url && entry.file == *stamp) return entry.root;
    }
    const auto cannotRead = [&](std::string_view description) {
        std::string message = "Ormivale can’t read ";
        message.append(*value).append(": ").append(description);
        return ToolError{std::move(message)};
    };
    // Only a regular file reaches the reader: opening a FIFO or a device could block the server
    // or read without end.
    if (!stamp->isRegularFile) throw cannotRead(description(SavedScanError::notASavedScan));
    ++readCount_;
    auto read = SavedScan::read(url);
    if (!read) throw cannotRead(description(read.error()));
    FileNode root = read->root();
    std::erase_if(opened_, [&](const Opened& entry) { return entry.url == url; });
    opened_.insert(opened_.begin(), Opened{url, *stamp, root});
    if (opened_.size() > cacheCapacity) opened_.pop_back();
    return root;
}

FileNode ScanTools::node(const JSON& arguments, const FileNode& root) const {
    const auto value = textArgument(arguments, "folder");
    if (!value) return root;
    const std::string expanded = expandingTilde(*value);
    // The folder is looked up inside the scan only; nothing on disk is opened.
    const URL url = expanded.front() == '/' ? URL::fileURL(expanded, true)
                                            : root.url().appendingPath(expanded, true);
    if (const auto path = root.pathTo(url)) {
        if (auto found = root.nodeAt(*path)) return *found;
    }
    std::string message = *value;
    message.append(" isn’t in the scan of ").append(displayPath(root.url())).append(". list_folder shows what the scan holds.");
    throw ToolError{std::move(message)};
}

} // namespace ormivale
