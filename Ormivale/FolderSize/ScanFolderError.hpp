#pragma once

#include <optional>
#include <string_view>

namespace ormivale {

// Why a folder given to the Scan Folder or Get Folder Size command was not taken.
enum class ScanFolderError { cantOpen, notAFolder };

constexpr std::string_view description(ScanFolderError error) {
    switch (error) {
    case ScanFolderError::cantOpen:
        return "Ormivale can\u2019t open that folder. Choose another one, then run the command again.";
    case ScanFolderError::notAFolder:
        return "That isn\u2019t a folder. Choose a folder or disk, then run the command again.";
    }
    return {};
}

class URL;

// Why the item is not a folder the commands can take (links followed); none for a folder.
std::optional<ScanFolderError> folderRefusal(const URL& url);

} // namespace ormivale
