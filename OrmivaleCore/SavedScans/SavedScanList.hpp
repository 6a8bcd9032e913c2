#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/POSIXError.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ormivale {

// The saved-scan files the application last saved or opened, newest first, kept in one small
// JSON file that both programs share: the application records a file when it saves or opens
// one, and the assistant server lists them. Paths are kept as "file://" URLs with
// percent-encoded bytes, so that names that are not UTF-8 survive the round trip.
class SavedScanList {
public:
    // How many files the list remembers; the oldest fall off.
    static constexpr size_t capacity = 200;

    explicit SavedScanList(std::string filePath) : filePath_(std::move(filePath)) {}

    // "ormivale/saved-scans.json" in the user's data folder ($XDG_DATA_HOME, default
    // ~/.local/share; see UserFolders).
    static std::optional<std::string> defaultFilePath();

    const std::string& filePath() const { return filePath_; }

    // The recorded files, newest first. A missing, unreadable or damaged list reads as empty,
    // and entries that are not absolute file URLs are skipped.
    std::vector<URL> files() const;

    // Puts the file at the front (once), then replaces the list file atomically: written beside
    // it, flushed to disk, then renamed over it. Creates the folder when needed.
    Expected<Done, POSIXError> record(const URL& file) const;

private:
    std::string filePath_;
};

} // namespace ormivale
