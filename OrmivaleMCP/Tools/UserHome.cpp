/*
 * Converts paths between their tilde form and their absolute form. Expansion takes the text
 * between the tilde and the first slash as a user name, asks HomeFolder when it is empty and the
 * password database otherwise, then joins the rest of the path to that home.
 */
#include "OrmivaleMCP/Tools/UserHome.hpp"

#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Home/HomeFolder.hpp"

#include <pwd.h>

#include <vector>

namespace ormivale {
namespace {

// Another user's home folder, for "~name".
std::optional<std::string> passwordHome(const std::string& name) {
    struct passwd entry {};
    struct passwd* result = nullptr;
    std::vector<char> buffer(16384);
    const int status = getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &result);
    // A name with no entry gives status 0 and a null result, so both are tested; a missing or
    // relative home counts as none.
    if (status != 0 || !result || !result->pw_dir || result->pw_dir[0] != '/') return std::nullopt;
    return standardizePath(result->pw_dir);
}

} // namespace

std::optional<std::string> userHomeFolder() {
    const std::string& home = HomeFolder::current().path();
    if (home.empty() || home.front() != '/') return std::nullopt;
    return home;
}

std::string expandingTilde(std::string_view path) {
    if (path.empty() || path.front() != '~') return std::string(path);
    const size_t slash = path.find('/');
    const std::string_view user = path.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1);
    const std::optional<std::string> home = user.empty() ? userHomeFolder() : passwordHome(std::string(user));
    if (!home) return std::string(path);
    if (slash == std::string_view::npos) return *home;
    // A home of "/" is dropped before joining, so "~/a" becomes "/a" and not "//a".
    std::string result = *home == "/" ? std::string() : *home;
    result.append(path.substr(slash));
    return result;
}

std::string abbreviatingHome(std::string_view path) { return HomeFolder::current().abbreviating(path); }

} // namespace ormivale
