#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"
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
    // An open panel limited to saved scans; none when cancelled.
    std::function<std::optional<URL>()> chooseScan;
    std::function<Expected<SavedScan, SavedScanError>(const URL& url)> read;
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
};

} // namespace ormivale
