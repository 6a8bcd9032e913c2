#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace ormivale {

// The user's home folder as one canonical path, and the two text rules built on it. Status
// texts, alerts and the disk portrait show and compare paths through it.
class HomeFolder {
public:
    // Keeps the canonical form of `path`.
    explicit HomeFolder(std::string_view path);

    const std::string& path() const { return path_; }
    // The folder's file URL, marked as a directory.
    URL url() const { return URL::fileURL(path_, true); }

    // The running process's home folder (UserFolders::live().home), decided once.
    static const HomeFolder& current();
    // The value for tests that did not give their own: reports a runtime issue, then gives
    // `current`.
    static HomeFolder testValue();

    // Trailing slashes dropped (a lone "/" stays); nothing else changes, since every other
    // spelling may name another folder on Linux ("/private/tmp" is not "/tmp").
    static std::string canonical(std::string_view path);

    // A path inside this folder written with a leading "~"; any other path exactly as given.
    // Canonically equivalent Unicode texts match.
    std::string abbreviating(std::string_view path) const;

    bool operator==(const HomeFolder&) const = default;

private:
    std::string path_;
};

} // namespace ormivale
