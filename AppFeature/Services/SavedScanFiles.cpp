#include "AppFeature/Services/SavedScanFiles.hpp"

#include "AppFeature/Services/FilePanels.hpp"
#include "AppFeature/Services/MainThread.hpp"
#include "Architecture/Dependencies/Unimplemented.hpp"


namespace ormivale {


const char* SavedScanFiles::nameFilter() { return "Ormivale Scans (*.ormivale)"; }

std::string SavedScanFiles::withSavedScanExtension(const std::string& name) {
    const std::string extension = "." + std::string(SavedScan::fileExtension);
    if (name.size() > extension.size() && name.ends_with(extension)) return name;
    return name + extension;
}

SavedScanFiles SavedScanFiles::liveValue() {
    SavedScanFiles files;
    files.chooseDestination = [](const std::string& suggestedName) {
        return onMainThread([&]() -> std::optional<URL> {
            auto url = FilePanels::chooseSaveLocation({
                .nameFilter = QString::fromLatin1(nameFilter()),
                .mimeTypes = {},
                .defaultSuffix = QString::fromUtf8(SavedScan::fileExtension.data(),
                                                   qsizetype(SavedScan::fileExtension.size())),
                .suggestedName = QString::fromStdString(withSavedScanExtension(suggestedName)),
            });
            if (!url) return std::nullopt;
            const std::string name = url->lastPathComponent();
            return url->deletingLastPathComponent().appendingPathComponent(withSavedScanExtension(name), false);
        });
    };
    files.chooseScan = [] {
        return onMainThread([] { return FilePanels::chooseFile(QString::fromLatin1(nameFilter())); });
    };
    files.read = [](const URL& url) { return SavedScan::read(url); };
    files.write = [](const SavedScan& scan, const URL& url) { return scan.write(url); };
    return files;
}

SavedScanFiles SavedScanFiles::testValue() {
    return SavedScanFiles{
        unimplementedFunction<std::optional<URL>(const std::string&)>("SavedScanFiles", "chooseDestination"),
        unimplementedFunction<std::optional<URL>()>("SavedScanFiles", "chooseScan"),
        unimplementedFunction<Expected<SavedScan, SavedScanError>(const URL&)>(
            "SavedScanFiles", "read", Expected<SavedScan, SavedScanError>(Unexpected{SavedScanError::damaged})),
        unimplementedFunction<Expected<Done, SavedScanWriteError>(const SavedScan&, const URL&)>(
            "SavedScanFiles", "write",
            Expected<Done, SavedScanWriteError>(Unexpected{SavedScanWriteError{
                SavedScanWriteError::Source::file, 0, "Unimplemented: 'SavedScanFiles.write'"}})),
    };
}

} // namespace ormivale
