#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ormivale {

class MimeDatabase;
class URL;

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

inline constexpr std::string_view description(FileKind kind) { return name(kind); }

// ---- Deciding a kind ----

// The kind a name extension gives. Callers pass the extension lowered. A file always has a kind
// (`other` when nothing is known); a folder has one only when it is a package, otherwise none.
// Order for a file: the fixed extension table, then the MIME database's types in the order of
// `kindByConformance`, then `other`. Folders take only the package table: the MIME database
// knows no folder types that are packages or bundles.
std::optional<FileKind> fileKindFromExtension(std::string_view fileExtension, bool isDirectory);
std::optional<FileKind> fileKindFromExtension(std::string_view fileExtension, bool isDirectory,
                                              const MimeDatabase& database);

// The kind a MIME type gives, the extension table first: the first group of system types (in
// the fixed order: apps, audio, video, images, documents, disk images, archives, support files,
// code, text, content) that the type or one of its ancestors belongs to; none when no group does.
std::optional<FileKind> kindByConformance(std::string_view mimeType, std::string_view fileExtension,
                                          const MimeDatabase& database);

// The kind the first bytes of a file give (only the first 16 count), or none.
std::optional<FileKind> fileKindFromHeader(std::span<const uint8_t> header);
inline std::optional<FileKind> fileKindFromHeader(std::string_view header) {
    return fileKindFromHeader(std::span(reinterpret_cast<const uint8_t*>(header.data()), header.size()));
}

// The kind of an ISO base media file's brand (bytes 8 to 11 of its header; shorter when the
// header is).
FileKind fileKindOfBrand(std::string_view brand);

// Reads the first 16 bytes of a regular file and decides by its header. Never follows a final
// symbolic link, never blocks on a FIFO or device, never opens files inside app containers.
std::optional<FileKind> fileKindFromContents(const URL& url);

// The fixed tables, built once on first use. Keys are lower case.
const std::unordered_map<std::string_view, FileKind>& kindsByExtension();
const std::unordered_map<std::string_view, FileKind>& packageKindsByExtension();

struct FileSignature {
    std::string_view bytes;
    FileKind kind;
};
// Tried in order; the first that a header starts with decides.
std::span<const FileSignature> fileSignatures();

} // namespace ormivale
