#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ormivale {

// The eleven kinds of file the map colours. Raw values are stored in the low six bits of every
// item's kind byte, and through it in saved scans: never renumber them.
enum class FileKind : uint8_t {
    apps = 0,
    video = 1,
    images = 2,
    audio = 3,
    documents = 4,
    archives = 5,
    diskImages = 6,
    code = 7,
    system = 8,
    caches = 9,
    other = 10,
};

inline constexpr size_t fileKindCount = 11;

inline constexpr std::array<FileKind, fileKindCount> allFileKinds = {
    FileKind::apps,     FileKind::video, FileKind::images, FileKind::audio,  FileKind::documents, FileKind::archives,
    FileKind::diskImages, FileKind::code, FileKind::system, FileKind::caches, FileKind::other,
};

inline constexpr std::optional<FileKind> fileKindFromRawValue(uint8_t rawValue) {
    if (rawValue >= fileKindCount) return std::nullopt;
    return static_cast<FileKind>(rawValue);
}

inline constexpr uint8_t rawValue(FileKind kind) { return static_cast<uint8_t>(kind); }

// The name people see.
inline constexpr std::string_view name(FileKind kind) {
    constexpr std::array<std::string_view, fileKindCount> names = {
        "Apps", "Video", "Images", "Audio", "Documents", "Archives", "Disk Images", "Code", "Support Files", "Caches", "Other",
    };
    return names[rawValue(kind)];
}

// Where an item's kind came from.
enum class FileKindSource : uint8_t {
    own,      // the item's name extension or, for a file, its first bytes
    location, // an enclosing package folder or a folder whose name contains "cache"
    contents, // a folder: the kind that holds the most bytes below it
};

} // namespace ormivale
