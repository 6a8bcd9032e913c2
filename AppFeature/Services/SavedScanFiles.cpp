/*
 * Connects the file panels, the saved-scan reader and writer, and the list the assistant server
 * uses. A chooser yields a URL that the caller passes on to `read` or `write`; both work without a
 * panel. Each success there also records the URL in the list, while a failure leaves the list
 * alone.
 */
#include "AppFeature/Services/SavedScanFiles.hpp"

#include "AppFeature/Services/FilePanels.hpp"
#include "AppFeature/Services/MainThread.hpp"
#include "Architecture/Dependencies/Unimplemented.hpp"
#include "OrmivaleCore/Foundation/UTF8.hpp"
#include "OrmivaleCore/SavedScans/SavedScanList.hpp"

#include <cerrno>
#include <sys/stat.h>

namespace ormivale {

// The reader's errors carry no system error number, so the code is 0.
ServiceError SavedScanFiles::readError(SavedScanError error) { return {std::string(description(error)), 0}; }

Expected<SavedScan, ServiceError> SavedScanFiles::readFile(const URL& url) {
    // The reader answers "not a saved scan" for anything it cannot open; a file that is gone or
    // may not be read deserves its own sentence.
    struct stat status{};
    // File names are bytes and need not be valid UTF-8; decoding with replacement keeps the
    // sentence valid text.
    const std::string name = "\u201C" + decodeUTF8Replacing(url.lastPathComponent()) + "\u201D";
    if (::stat(url.path().c_str(), &status) != 0) {
        // Saved at once, because building the message may itself change `errno`.
        const int code = errno;
        // ENOTDIR means that something along the path is no longer a folder, so the file is gone
        // too. Codes other than these and EACCES fall through to the reader, whose error is then
        // the answer.
        if (code == ENOENT || code == ENOTDIR)
            return Unexpected{ServiceError{"The file " + name + " no longer exists. Choose another saved scan.", code}};
        if (code == EACCES)
            return Unexpected{ServiceError{"Ormivale doesn\u2019t have permission to read the file " + name + ".", code}};
    }
    auto scan = SavedScan::read(url);
    if (!scan) return Unexpected{readError(scan.error())};
    return std::move(scan).value();
}


namespace {

// The assistant server lists the saved scans the application saved or opened last; a list that
// cannot be written loses nothing but that convenience.
void recordInSavedScanList(const URL& file) {
    // Without a default list path nothing is recorded, and a failed record is dropped, so the read
    // or write that came before still counts as a success.
    if (const auto listFile = SavedScanList::defaultFilePath()) (void)SavedScanList(*listFile).record(file);
}

} // namespace

const char* SavedScanFiles::nameFilter() { return "Ormivale Scans (*.ormivale)"; }

std::string SavedScanFiles::withSavedScanExtension(const std::string& name) {
    const std::string extension = "." + std::string(SavedScan::fileExtension);
    // The size must be strictly greater, so a bare ".ormivale" is not taken as already having a
    // name before its extension and becomes ".ormivale.ormivale". "Home" becomes "Home.ormivale",
    // and "Home.ormivale" stays. The comparison is case-sensitive.
    if (name.size() > extension.size() && name.ends_with(extension)) return name;
    return name + extension;
}

SavedScanFiles SavedScanFiles::liveValue() {
    SavedScanFiles files;
    // The folder is looked for before the panel, off the main thread: the last one may be on a
    // disk that has stopped answering.
    files.chooseDestination = [](const std::string& suggestedName) {
        const std::string startingIn = FilePanels::savedScansFolder();
        // The panel's answer is this call's result, so the caller waits for it, and the captured
        // references stay valid meanwhile.
        return onMainThread([&]() -> std::optional<URL> {
            return FilePanels::chooseSaveLocation({
                .nameFilter = QString::fromLatin1(nameFilter()),
                .mimeTypes = {},
                .defaultSuffix = QString::fromUtf8(SavedScan::fileExtension.data(),
                                                   qsizetype(SavedScan::fileExtension.size())),
                .suggestedName = QString::fromStdString(withSavedScanExtension(suggestedName)),
                .title = QStringLiteral("Save Scan"),
            }, startingIn);
        });
    };
    files.chooseScan = [](Purpose purpose) {
        const QString title =
            purpose == Purpose::open ? QStringLiteral("Open Scan") : QStringLiteral("Compare with Saved Scan");
        // Looked up before the switch to the main thread for the same reason as in
        // `chooseDestination`.
        const std::string startingIn = FilePanels::savedScansFolder();
        return onMainThread([&] { return FilePanels::chooseFile(QString::fromLatin1(nameFilter()), title, startingIn); });
    };
    files.read = [](const URL& url) {
        auto scan = readFile(url);
        // Recorded only after a full read, so a damaged or missing file does not enter the list.
        if (scan) recordInSavedScanList(url);
        return scan;
    };
    files.write = [](const SavedScan& scan, const URL& url) {
        auto written = scan.write(url);
        if (written) recordInSavedScanList(url);
        return written;
    };
    return files;
}

SavedScanFiles SavedScanFiles::testValue() {
    // The values are matched to the members by position, so their order must follow the
    // declarations in the struct. `read` and `write` are given explicit failures to return.
    return SavedScanFiles{
        unimplementedFunction<std::optional<URL>(const std::string&)>("SavedScanFiles", "chooseDestination"),
        unimplementedFunction<std::optional<URL>(Purpose)>("SavedScanFiles", "chooseScan"),
        unimplementedFunction<Expected<SavedScan, ServiceError>(const URL&)>(
            "SavedScanFiles", "read",
            Expected<SavedScan, ServiceError>(Unexpected{ServiceError::unimplemented("SavedScanFiles", "read")})),
        unimplementedFunction<Expected<Done, SavedScanWriteError>(const SavedScan&, const URL&)>(
            "SavedScanFiles", "write",
            Expected<Done, SavedScanWriteError>(Unexpected{SavedScanWriteError{
                SavedScanWriteError::Source::file, 0, "Unimplemented: 'SavedScanFiles.write'"}})),
    };
}

} // namespace ormivale
