/*
 * Classifies a bundle by plain path text; the first matching test wins, so their order settles
 * overlapping cases.
 */
#include "OrmivaleCore/AppLocation/AppMisplacement.hpp"

namespace ormivale {

std::optional<AppMisplacement> appMisplacementOf(const URL& bundle, bool isOnDiskImage, const URL& home) {
    const std::string path = bundle.standardized().path();
    const std::string homePath = home.standardized().path();
    // Inside means below the folder: the folder itself is not inside it.
    const auto liesInside = [&](const std::string& folder) {
        // The trailing slash keeps "/Applications2/X" from counting as inside "/Applications"; the
        // root already ends in one.
        const std::string prefix = folder == "/" ? folder : folder + "/";
        return path.size() > prefix.size() && path.starts_with(prefix);
    };
    if (path.find("/AppTranslocation/") != std::string::npos) return AppMisplacement::translocated;
    // Tested before the disk-image flag, so a bundle here is accepted even when that flag is set.
    if (liesInside("/Applications")) return std::nullopt;
    if (liesInside(standardizePath(homePath + "/Applications"))) return std::nullopt;
    if (isOnDiskImage) return AppMisplacement::diskImage;
    if (liesInside(standardizePath(homePath + "/Downloads"))) return AppMisplacement::downloads;
    return std::nullopt;
}

} // namespace ormivale
