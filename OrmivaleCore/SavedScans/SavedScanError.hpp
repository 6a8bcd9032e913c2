#pragma once

#include <string_view>

namespace ormivale {

// The failures of opening a saved scan that a person is told about.
enum class SavedScanError {
    notASavedScan,
    newerVersion,
    damaged,
};

constexpr std::string_view description(SavedScanError error) {
    switch (error) {
    case SavedScanError::notASavedScan:
        return "The file isn\u2019t a scan saved by Ormivale. Choose a file you saved with Save Scan.";
    case SavedScanError::newerVersion:
        return "A newer version of Ormivale saved this scan. Update Ormivale to open it.";
    case SavedScanError::damaged:
        return "The file is damaged or incomplete, so Ormivale can\u2019t open it. Choose another saved scan.";
    }
    return {};
}

} // namespace ormivale
