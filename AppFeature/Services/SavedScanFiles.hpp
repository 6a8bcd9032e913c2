#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/ServiceError.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/SavedScans/SavedScan.hpp"

#include <functional>
#include <optional>
#include <string>

namespace ormivale {

// The saved-scan files the user picks, and reading and writing them. Panels run on the main
// thread (callers may wait for them from any thread); reading and writing belong off it.
struct SavedScanFiles {
    // A save panel for saved scans with the name preset; none when cancelled. The chosen name
    // always ends with ".ormivale".
    std::function<std::optional<URL>(const std::string& suggestedName)> chooseDestination;
    // Why a saved scan is chosen: the panel is titled with the command that opened it.
    enum class Purpose { open, compare };
    // An open panel limited to saved scans; none when cancelled.
    std::function<std::optional<URL>(Purpose purpose)> chooseScan;
    // The reader's own sentences for a file that is not a saved scan, is newer or is damaged; a
    // file that is gone or may not be read is said to be so.
    std::function<Expected<SavedScan, ServiceError>(const URL& url)> read;
    std::function<Expected<Done, SavedScanWriteError>(const SavedScan& scan, const URL& url)> write;

    // The file-dialog filter for saved scans.
    static const char* nameFilter();
    // `name` with ".ormivale" appended unless it already ends so.
    static std::string withSavedScanExtension(const std::string& name);

    static SavedScanFiles liveValue();
    static SavedScanFiles previewValue() { return liveValue(); }
    // Every member reports that a test did not set it; the panels then give none, and reading
    // and writing fail.
    static SavedScanFiles testValue();

    // What `read` gives for a reader's error.
    static ServiceError readError(SavedScanError error);
    // The saved scan at `url` through the hardened reader, or why it cannot be opened.
    static Expected<SavedScan, ServiceError> readFile(const URL& url);
};

} // namespace ormivale
