#pragma once

#include "OrmivaleCore/AppLocation/AppMisplacement.hpp"
#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/ServiceError.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ormivale {

class SettingsFile;

// Whether the running application sits where it should stay, and moving it there. Linux
// programs are installed by the system's packages, never run from a disk image or moved by
// themselves: the live value is never misplaced, so the offer never appears. The rules are
// still built for tests.
struct AppLocation {
    std::function<std::optional<AppMisplacement>()> misplacement;
    std::function<Expected<Done, ServiceError>()> moveToApplications;
    std::function<void()> keepInPlace;

    static constexpr std::string_view moveFailedDescription =
        "Ormivale couldn\u2019t copy itself to the Applications folder. Quit Ormivale, then drag it to the "
        "Applications folder in the file manager.";
    static constexpr std::string_view reopenFailedDescription =
        "Ormivale copied itself to the Applications folder but couldn\u2019t open the copy. Quit Ormivale, then "
        "open it from the Applications folder.";
    static ServiceError moveFailed() { return {std::string(moveFailedDescription), 0}; }
    static ServiceError reopenFailed() { return {std::string(reopenFailedDescription), 0}; }

    // The place remembered when the user keeps the application where it is: one key for every
    // translocated launch, else the bundle's path as given.
    static std::string keepInPlaceKey(const URL& bundle, std::optional<AppMisplacement> misplacement);
    // A bundle's build number: a whole decimal number, optionally signed, that fits 64 bits.
    static std::optional<int64_t> buildNumber(std::string_view bundleVersion);
    // Whether a copy already at the destination stays (and is opened) rather than replaced.
    static bool keepsExistingCopy(std::optional<int64_t> existingBuild, std::optional<int64_t> runningBuild);
    // The hidden item beside the destination that a copy is staged in.
    static URL stagingURL(const URL& destination);

    // The rules over a bundle, the disk-image test, a home folder and the remembered place.
    struct Environment {
        bool isSandboxed = false;
        URL bundle;
        URL home;
        std::function<bool()> isOnDiskImage;
        std::function<std::optional<std::string>()> keptInPlacePath;
        std::function<void(const std::string&)> setKeptInPlacePath;
    };
    // `moveToApplications` fails: this platform has no application folder to copy into.
    static AppLocation deciding(Environment environment);
    // The running executable, never on a disk image, the remembered place in the settings file.
    static AppLocation keptIn(std::shared_ptr<SettingsFile> file);
    static AppLocation liveValue();
    static AppLocation previewValue() { return liveValue(); }
    // Every member reports that a test did not set it; then no misplacement, the move fails and
    // keeping in place does nothing.
    static AppLocation unimplemented();
    // No misplacement without a report; the other members unimplemented.
    static AppLocation testValue();
};

} // namespace ormivale
