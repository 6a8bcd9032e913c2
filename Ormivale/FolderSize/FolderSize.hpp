#pragma once

#include "Ormivale/FolderSize/ScanFolderError.hpp"
#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Scanning/ScanFailure.hpp"
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace ormivale {

class FileNode;

// How much space a folder takes up, measured without a window.
struct FolderSize {
    std::string name; // the folder's file name as given, exact bytes
    std::string path;
    int64_t size = 0; // allocated bytes
    ptrdiff_t unreadableFolderCount = 0;

    // "<name> takes up 1.5 GB.", or the "at least" form naming the folders left out. The name
    // is made safe for a terminal: control characters and direction overrides never pass raw.
    std::string sentence(const FileSizeFormatStyle& style = FileSizeFormatStyle::file()) const;
    // One JSON object: name, path, url (the path's exact bytes as a file URL), size,
    // unreadableFolderCount, sentence.
    std::string json(const FileSizeFormatStyle& style = FileSizeFormatStyle::file()) const;

    // Why a measurement gave no size: a folder error, or cancellation.
    struct Failure {
        std::optional<ScanFolderError> error; // none: cancelled
        bool operator==(const Failure&) const = default;
    };

    using Measure = std::function<Expected<FileNode, ScanFailure>(const URL& folder, std::stop_token stop)>;
    // Checks that the item is a folder (links followed), then measures it whole.
    static Expected<FolderSize, Failure> measure(const URL& folder, const Measure& measure, std::stop_token stop);
    // The core scanner reading straight from the disk on every core.
    static Measure diskMeasure();

    bool operator==(const FolderSize&) const = default;
};

} // namespace ormivale
