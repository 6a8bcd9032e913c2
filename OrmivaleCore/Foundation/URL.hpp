#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace ormivale {

// A location in the file system: an absolute path kept as exact bytes (Linux names need not be
// UTF-8) and a flag for whether it names a directory. Opening, revealing and trashing use
// `path()` unchanged; people see `displayPath()`, decoded with replacement.
class URL {
public:
    URL() = default;

    // A file URL from a path. A relative path is made absolute against the current directory;
    // a trailing "/" is dropped from the path (except for "/") and marks a directory.
    static URL fileURL(std::string_view path);
    static URL fileURL(std::string_view path, bool isDirectory);

    // A URL from its "file://" form with percent-encoded bytes; nothing for another scheme or
    // a malformed escape.
    static std::optional<URL> fromFileURLString(std::string_view string);

    bool isEmpty() const { return path_.empty(); }
    // The absolute path without a trailing slash ("/" for the root).
    const std::string& path() const { return path_; }
    bool hasDirectoryPath() const { return isDirectory_; }
    // The path for people: UTF-8 with invalid bytes replaced.
    std::string displayPath() const;

    // The last component's bytes ("/" for the root); empty for an empty URL.
    std::string lastPathComponent() const;
    std::string pathExtension() const;
    URL appendingPathComponent(std::string_view component, bool isDirectory) const;
    // Appends a relative path of one or more components.
    URL appendingPath(std::string_view relativePath, bool isDirectory) const;
    URL deletingLastPathComponent() const;
    // "." and ".." components resolved and repeated slashes removed; links are not resolved.
    URL standardized() const;
    URL withDirectoryFlag(bool isDirectory) const;

    // "file://" followed by the percent-encoded path, with a trailing "/" for a directory.
    std::string absoluteString() const;

    // Whether this location is `other` or lies inside it, comparing standardised paths.
    bool isInside(const URL& other) const;

    // URLs are equal when path and directory flag are equal; places are compared by path.
    bool operator==(const URL&) const = default;
    auto operator<=>(const URL&) const = default;

private:
    URL(std::string path, bool isDirectory) : path_(std::move(path)), isDirectory_(isDirectory) {}
    std::string path_;
    bool isDirectory_ = false;
};

// Whether `inner` equals `outer` or begins with it followed by "/"; "/" holds every path.
bool isPathInside(std::string_view inner, std::string_view outer);

// Removes "." and ".." components and repeated or trailing slashes from an absolute path.
std::string standardizePath(std::string_view path);

// The path with every symbolic link resolved (realpath); nothing when it cannot be resolved.
std::optional<std::string> resolvingSymlinks(const std::string& path);

} // namespace ormivale
