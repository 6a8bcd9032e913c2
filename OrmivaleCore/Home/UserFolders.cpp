/*
 * Decides the home folder first and then the three base folders, whose defaults are built from it.
 * The rule takes the variables and the password lookup as arguments, so it can run without the
 * process's own environment; the live form passes in the real ones.
 */
#include "OrmivaleCore/Home/UserFolders.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace ormivale {
namespace {

// False for null and for an empty string, whose first character is the terminator.
bool isAbsolute(const char* path) { return path && path[0] == '/'; }

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::optional<std::string> realUserPasswordDatabaseHome() {
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    // A user without an entry gives 0 with a null `found`, so both are checked.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
    if (!isAbsolute(found->pw_dir)) return std::nullopt;
    // `pw_dir` points into `buffer`, which ends with this function, hence the copy.
    return std::string(found->pw_dir);
}

} // namespace

std::string UserFolders::inside(std::string_view folder, std::string_view relative) {
    std::string path(folder);
    if (path.empty() || path.back() != '/') path += '/';
    path += relative;
    return path;
}

UserFolders UserFolders::deciding(const Environment& environment,
                                  const std::function<std::optional<std::string>()>& passwordDatabaseHome) {
    UserFolders folders;
    if (isAbsolute(environment.home)) {
        folders.home = withoutTrailingSlashes(environment.home);
    } else {
        const auto fromDatabase = passwordDatabaseHome();
        folders.home = fromDatabase && isAbsolute(fromDatabase->c_str()) ? withoutTrailingSlashes(*fromDatabase) : "/";
    }
    // Reads `folders.home` through a reference, so home must be set before the first call. With
    // home "/home/a" and no variable, config is "/home/a/.config".
    const auto base = [&](const char* variable, std::string_view fallback) {
        return withoutTrailingSlashes(isAbsolute(variable) ? std::string(variable) : inside(folders.home, fallback));
    };
    folders.config = base(environment.configHome, ".config");
    folders.data = base(environment.dataHome, ".local/share");
    folders.cache = base(environment.cacheHome, ".cache");
    return folders;
}

UserFolders UserFolders::live() {
    return deciding({std::getenv("HOME"), std::getenv("XDG_CONFIG_HOME"), std::getenv("XDG_DATA_HOME"),
                     std::getenv("XDG_CACHE_HOME")},
                    realUserPasswordDatabaseHome);
}

} // namespace ormivale
