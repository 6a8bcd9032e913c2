/*
 * Decides whether the program runs from a misplaced location, and remembers a location it was told
 * to keep. An AppLocation is a set of callbacks: deciding builds them over one shared environment,
 * and keptIn backs that environment with a settings file, then makes misplacement answer none. The
 * remembered place is a key that keepInPlace writes and deciding's misplacement compares.
 */
#include "OrmivaleCore/AppLocation/AppLocation.hpp"

#include "OrmivaleCore/Foundation/RunningProgram.hpp"
#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"
#include "OrmivaleCore/Home/HomeFolder.hpp"
#include "OrmivaleCore/Settings/AppEdition.hpp"
#include "OrmivaleCore/Settings/SettingsFile.hpp"
#include "OrmivaleCore/Settings/SettingsKeys.hpp"

#include <charconv>

namespace ormivale {

// macOS runs a translocated app from a randomized path, which would not match at a later launch,
// so one fixed key stands for all such places.
std::string AppLocation::keepInPlaceKey(const URL& bundle, std::optional<AppMisplacement> misplacement) {
    if (misplacement == AppMisplacement::translocated) return "AppTranslocation";
    return bundle.path();
}

std::optional<int64_t> AppLocation::buildNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // from_chars reads a minus but no plus, so the plus is dropped by hand. A second sign is
    // refused here, or "+-3" would read as -3.
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow sets the error. For "12a" from_chars succeeds with 12 but stops at the "a", so the
    // end is checked too.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Equal builds keep the existing copy: 7 against 7 keeps it, 7 against 8 doesn't. An unknown
// existing build is not kept, and an unknown running build counts as 0.
bool AppLocation::keepsExistingCopy(std::optional<int64_t> existingBuild, std::optional<int64_t> runningBuild) {
    return existingBuild && *existingBuild >= runningBuild.value_or(0);
}

// For /opt/Foo.app this gives /opt/.Foo.app.new, a hidden sibling in the destination's folder.
URL AppLocation::stagingURL(const URL& destination) {
    return destination.deletingLastPathComponent().appendingPathComponent(
        "." + destination.lastPathComponent() + ".new", destination.hasDirectoryPath());
}

AppLocation AppLocation::deciding(Environment environment) {
    const auto shared = std::make_shared<Environment>(std::move(environment));
    const auto misplacementNow = [shared] {
        return appMisplacementOf(shared->bundle, shared->isOnDiskImage(), shared->home);
    };
    AppLocation location;
    location.misplacement = [shared, misplacementNow]() -> std::optional<AppMisplacement> {
        if (shared->isSandboxed) return std::nullopt;
        const auto misplacement = misplacementNow();
        // The key depends on the misplacement, so that is worked out first.
        if (shared->keptInPlacePath() == keepInPlaceKey(shared->bundle, misplacement)) return std::nullopt;
        return misplacement;
    };
    location.moveToApplications = []() -> Expected<Done, ServiceError> { return Unexpected{moveFailed()}; };
    location.keepInPlace = [shared, misplacementNow] {
        shared->setKeptInPlacePath(keepInPlaceKey(shared->bundle, misplacementNow()));
    };
    return location;
}

AppLocation AppLocation::keptIn(std::shared_ptr<SettingsFile> file) {
    const std::string program = runningProgramPath();
    AppLocation location = deciding(Environment{
        AppEdition::live().isSandboxed,
        URL::fileURL(program.empty() ? "/" : program).deletingLastPathComponent().withDirectoryFlag(true),
        HomeFolder::current().url(),
        [] { return false; },
        [file] { return file->value(SettingsKeys::keptInPlacePath); },
        [file](const std::string& key) {
            // keepInPlace returns nothing, so a failed save is only reported.
            if (auto saved = file->setValue(SettingsKeys::keptInPlacePath, std::optional<std::string>(key)); !saved)
                reportRuntimeIssue("The kept application place could not be saved: " +
                                   saved.error().description());
        },
    });
    // Programs here are installed by the system's packages and never move themselves.
    location.misplacement = [] { return std::optional<AppMisplacement>(); };
    return location;
}

AppLocation AppLocation::liveValue() { return keptIn(SettingsFile::standard()); }

AppLocation AppLocation::unimplemented() {
    return AppLocation{
        [] {
            reportUnimplemented("AppLocation", "misplacement");
            return std::optional<AppMisplacement>();
        },
        []() -> Expected<Done, ServiceError> {
            reportUnimplemented("AppLocation", "moveToApplications");
            return Unexpected{ServiceError::unimplemented("AppLocation", "moveToApplications")};
        },
        [] { reportUnimplemented("AppLocation", "keepInPlace"); },
    };
}

// Only misplacement is quiet; the other two callbacks still report being unimplemented when a test
// reaches them.
AppLocation AppLocation::testValue() {
    AppLocation location = unimplemented();
    location.misplacement = [] { return std::optional<AppMisplacement>(); };
    return location;
}

} // namespace ormivale
