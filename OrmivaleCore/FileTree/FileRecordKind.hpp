#pragma once

#include <cstdint>
#include <optional>

namespace ormivale {

// The record kind of one row of `FileRecords` (available there as `FileRecords::Kind`).
enum class FileRecordKind : uint8_t {
    file = 0,             // anything that is not a directory; never has children
    folder = 1,           // a directory that is read, or is to be read
    unreadableFolder = 2, // a directory whose entries could not be listed
    mountPoint = 3,       // another file system is mounted here; its contents are not read
    protectedFolder = 4,  // a privacy-protected place left unread
};

inline std::optional<FileRecordKind> fileRecordKind(uint8_t rawValue) {
    if (rawValue > 4) return std::nullopt;
    return static_cast<FileRecordKind>(rawValue);
}

inline bool isUnreadableKind(FileRecordKind kind) {
    return kind == FileRecordKind::unreadableFolder || kind == FileRecordKind::protectedFolder;
}

} // namespace ormivale
