#include "AppFeature/Portrait/PortraitSubject.hpp"

#include <array>
#include <algorithm>

namespace ormivale {

std::string PortraitSubject::titleForFolder(std::string_view path, Scope scope, const HomeFolder& home) {
    if (scope == Scope::startupDisk) return "What this computer is made of";
    if (scope == Scope::disk) return "What this disk is made of";
    const std::string canonical = HomeFolder::canonical(path);
    if (canonical == home.path()) return "What this home folder is made of";
    const auto slash = canonical.rfind('/');
    const std::string name = slash == std::string::npos ? canonical : canonical.substr(slash + 1);
    const std::string parent = slash == std::string::npos ? std::string() : (slash == 0 ? "/" : canonical.substr(0, slash));
    static constexpr std::array<std::string_view, 7> standardFolderNames = {
        "Desktop", "Documents", "Downloads", "Library", "Movies", "Music", "Pictures"};
    const bool isStandard =
        parent == home.path() && std::find(standardFolderNames.begin(), standardFolderNames.end(), name) !=
                                     standardFolderNames.end();
    if (canonical == "/Applications" || isStandard) return "What the " + name + " folder is made of";
    return "What this folder is made of";
}

} // namespace ormivale
