#include "OrmivaleMCP/Tools/UserHome.hpp"

#include "OrmivaleCore/Foundation/URL.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace ormivale {
namespace {

std::optional<std::string> passwordHome(const char* name) {
    struct passwd entry {};
    struct passwd* result = nullptr;
    std::vector<char> buffer(16384);
    const int status = name ? getpwnam_r(name, &entry, buffer.data(), buffer.size(), &result)
                            : getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result);
    if (status != 0 || !result || !result->pw_dir || result->pw_dir[0] != '/') return std::nullopt;
    return standardizePath(result->pw_dir);
}

std::optional<std::string> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return std::nullopt;
    return standardizePath(value);
}

} // namespace

std::optional<std::string> userHomeFolder() {
    // Worked out once, like the application's own home folder.
    static const std::optional<std::string> home = []() -> std::optional<std::string> {
        if (auto fixed = absoluteVariable("CFFIXED_USER_HOME")) return fixed;
        if (auto entry = passwordHome(nullptr)) return entry;
        return absoluteVariable("HOME");
    }();
    return home;
}

std::string expandingTilde(std::string_view path) {
    if (path.empty() || path.front() != '~') return std::string(path);
    const size_t slash = path.find('/');
    const std::string_view user = path.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1);
    const std::optional<std::string> home = user.empty() ? userHomeFolder() : passwordHome(std::string(user).c_str());
    if (!home) return std::string(path);
    if (slash == std::string_view::npos) return *home;
    std::string result = *home == "/" ? std::string() : *home;
    result.append(path.substr(slash));
    return result;
}

std::string abbreviatingHome(std::string_view path) {
    const auto home = userHomeFolder();
    if (!home || *home == "/" || !isPathInside(path, *home)) return std::string(path);
    std::string result = "~";
    result.append(path.substr(home->size()));
    return result;
}

} // namespace ormivale
