/*
 * Turns paths and file URL strings into absolute paths paired with a directory flag, and back into
 * percent-encoded strings. Relative input is joined to the current directory, and slashes are
 * tidied before a URL is built from a path. Dot components survive that step and are folded only
 * by the standardizing calls, which work on the text alone. Symbolic links are followed solely by
 * the function that asks the system to resolve them.
 */
#include "OrmivaleCore/Foundation/URL.hpp"

#include "OrmivaleCore/Foundation/UTF8.hpp"

#include <unistd.h>

#include <cstdlib>

#include <memory>
#include <vector>

namespace ormivale {
namespace {

std::string currentDirectory() {
    // With a null buffer the C library allocates the result, so it is released with free.
    std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
    return cwd ? std::string(cwd.get()) : std::string("/");
}

// Drops repeated slashes and a trailing slash, keeping "." and "..".
std::string tidySlashes(std::string_view path) {
    std::string result;
    result.reserve(path.size());
    for (char c : path) {
        if (c == '/' && !result.empty() && result.back() == '/') continue;
        result.push_back(c);
    }
    // A lone "/" keeps its slash, so the root never becomes an empty path.
    if (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/' || c == '!' || c == '$' || c == '&' || c == '\'' ||
           c == '(' || c == ')' || c == '*' || c == '+' || c == ',' || c == ';' || c == '=' || c == ':' ||
           c == '@';
}

} // namespace

bool isPathInside(std::string_view inner, std::string_view outer) {
    // The root already ends in the slash that the last check looks for after `outer`, so it needs
    // a case of its own.
    if (outer == "/") return !inner.empty() && inner.front() == '/';
    if (inner.size() < outer.size() || inner.substr(0, outer.size()) != outer) return false;
    // A path counts as inside itself. Otherwise a slash must follow the prefix: "/a/bc" is not
    // inside "/a/b", since 'c' stands where the slash should.
    return inner.size() == outer.size() || inner[outer.size()] == '/';
}

// The path has to exist: realpath fails on a missing component, and the result is then none.
std::optional<std::string> resolvingSymlinks(const std::string& path) {
    const std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

// Folds "." and ".." without touching the disk: "/a/./b/../c" gives "/a/c". The result is always
// absolute, so "a/b" becomes "/a/b" and an empty path "/".
std::string standardizePath(std::string_view path) {
    std::vector<std::string_view> components;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view component = path.substr(start, end - start);
        if (component.empty() || component == ".") {
        } else if (component == "..") {
            // A ".." with nothing left to remove is dropped, so "/../a" gives "/a".
            if (!components.empty()) components.pop_back();
        } else {
            components.push_back(component);
        }
        start = end + 1;
    }
    if (components.empty()) return "/";
    std::string result;
    for (const auto& component : components) {
        result.push_back('/');
        result.append(component);
    }
    return result;
}

URL URL::fileURL(std::string_view path) {
    // The trailing slash is read here because tidying removes it; afterwards only the flag tells a
    // directory.
    const bool directory = path.size() > 0 && path.back() == '/';
    return fileURL(path, directory);
}

URL URL::fileURL(std::string_view path, bool isDirectory) {
    std::string absolute;
    if (path.empty() || path.front() != '/') {
        absolute = currentDirectory();
        if (!path.empty()) {
            if (absolute.back() != '/') absolute.push_back('/');
            absolute.append(path);
        }
    } else {
        absolute.assign(path);
    }
    return URL(tidySlashes(absolute), isDirectory || absolute == "/");
}

std::optional<URL> URL::fromFileURLString(std::string_view string) {
    constexpr std::string_view scheme = "file://";
    if (string.substr(0, scheme.size()) != scheme) return std::nullopt;
    std::string_view rest = string.substr(scheme.size());
    // "file://localhost/path" names the same place as "file:///path".
    constexpr std::string_view localhost = "localhost";
    // Another host is refused by the next check, because what follows the prefix must then start
    // with a slash.
    if (rest.substr(0, localhost.size()) == localhost) rest.remove_prefix(localhost.size());
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    std::string path;
    path.reserve(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%') {
            // Both hex digits must be there: in "/a%4" the escape starts at 2, and 2 + 2 reaches
            // the size of 4, so the string is refused.
            if (i + 2 >= rest.size()) return std::nullopt;
            const int high = hexValue(rest[i + 1]);
            const int low = hexValue(rest[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            path.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            path.push_back(rest[i]);
        }
    }
    return fileURL(path);
}

std::string URL::displayPath() const { return decodeUTF8Replacing(path_); }

std::string URL::lastPathComponent() const {
    if (path_.empty()) return {};
    if (path_ == "/") return "/";
    return path_.substr(path_.rfind('/') + 1);
}

std::string URL::pathExtension() const {
    const std::string name = lastPathComponent();
    const size_t dot = name.rfind('.');
    // A leading dot marks a hidden file and a final dot has nothing after it, so ".profile" and
    // "a." have no extension, while "a.tar.gz" gives "gz".
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
    return name.substr(dot + 1);
}

URL URL::appendingPathComponent(std::string_view component, bool isDirectory) const {
    return appendingPath(component, isDirectory);
}

URL URL::appendingPath(std::string_view relativePath, bool isDirectory) const {
    std::string path = path_.empty() ? std::string("/") : path_;
    if (path.back() != '/') path.push_back('/');
    path.append(relativePath);
    // A slash at the end of `relativePath` is dropped without setting the flag; `isDirectory`
    // alone decides.
    return URL(tidySlashes(path), isDirectory);
}

URL URL::deletingLastPathComponent() const {
    if (path_.empty() || path_ == "/") return URL("/", true);
    const size_t slash = path_.rfind('/');
    return URL(slash == 0 ? std::string("/") : path_.substr(0, slash), true);
}

URL URL::standardized() const {
    // An empty path stays empty here, where standardizing would turn it into the root.
    if (path_.empty()) return *this;
    return URL(standardizePath(path_), isDirectory_);
}

URL URL::withDirectoryFlag(bool isDirectory) const { return URL(path_, isDirectory || path_ == "/"); }

std::string URL::absoluteString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result = "file://";
    // Bytes are taken unsigned so that the shift below yields an index from 0 to 15 for those
    // above 127 too: 0xC3 is written "%C3".
    for (unsigned char c : path_) {
        if (isUnreserved(c)) {
            result.push_back(static_cast<char>(c));
        } else {
            result.push_back('%');
            result.push_back(digits[c >> 4]);
            result.push_back(digits[c & 15]);
        }
    }
    // The slash carries the directory flag through the string, where `fromFileURLString` picks it
    // up again.
    if (isDirectory_ && path_ != "/") result.push_back('/');
    return result;
}

bool URL::isInside(const URL& other) const {
    return isPathInside(standardizePath(path_), standardizePath(other.path_));
}

} // namespace ormivale
