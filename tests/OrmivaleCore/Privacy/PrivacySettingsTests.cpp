/*
 * Checks when the app may say that protected folders would be missed, and what it answers about
 * Full Disk Access. Most tests build the settings with `PrivacySettings::deciding` from a sandbox
 * flag, a home folder and a function that reports the access status, so each situation can be set
 * up without the system's say. The others cover the live value, which depends on the `SNAP`
 * environment variable, and the two test forms, which report calls to an `IssueCapture`.
 */
#include "OrmivaleCore/Privacy/PrivacySettings.hpp"
#include "OrmivaleCore/Settings/AppEdition.hpp"

#include "Support/IssueCapture.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

// Stands in for the system's answer and counts how often it is asked. The returned function
// captures `this`, so a probe has to outlive the settings made from it and must not be moved
// meanwhile.
struct Probe {
    FullDiskAccess status = FullDiskAccess::denied;
    int asked = 0;
    std::function<FullDiskAccess(const URL&)> function() {
        return [this](const URL&) {
            ++asked;
            return status;
        };
    }
};

TEST(PrivacySettings, MissesProtectedPlacesOnlyWhenAccessIsDenied) {
    TemporaryFolder temporary;
    temporary.makeFolder("home");
    temporary.makeFolder("elsewhere");
    const URL home = URL::fileURL(temporary / "home", true);
    // A link outside the home folder that leads into a protected place counts as that place.
    const std::string protectedPlace = temporary / ("home/" + std::string(ProtectedLocations::homePaths().front()));
    // The real folder has to exist for the link to resolve to it; its path comes from the first
    // entry of `homePaths()`, so that list must not be empty.
    std::filesystem::create_directories(protectedPlace);
    ASSERT_EQ(symlink(protectedPlace.c_str(), (temporary / "elsewhere/link").c_str()), 0);

    const struct {
        const char* name;
        URL folder;
        FullDiskAccess status;
        bool missed;
        // Whether the status was asked for at all: a folder unrelated to the home folder is
        // settled by its path alone, without a probe.
        bool probed;
    } cases[] = {
        {"a folder apart", URL::fileURL("/srv/data", true), FullDiskAccess::denied, false, false},
        {"the home folder, denied", home, FullDiskAccess::denied, true, true},
        {"the home folder, granted", home, FullDiskAccess::granted, false, true},
        {"the home folder, unknown", home, FullDiskAccess::unknown, false, true},
        {"a folder holding the home folder", URL::fileURL(temporary.path(), true), FullDiskAccess::denied, true, true},
        {"a link into a protected place", URL::fileURL(temporary / "elsewhere/link", true), FullDiskAccess::denied, true,
         true},
    };
    for (const auto& example : cases) {
        // A new probe for each case starts the count at zero, so one case's question cannot pass
        // for another's.
        Probe probe{example.status};
        const auto settings = PrivacySettings::deciding(false, home, probe.function());
        EXPECT_EQ(settings.wouldMissProtectedFolders(example.folder), example.missed) << example.name;
        EXPECT_EQ(probe.asked > 0, example.probed) << example.name;
    }
}

// An unknown status counts as held, so only a plain denial withdraws access. With the sandbox flag
// set, all three answers are false whatever the probe says, even for `granted`: nothing could be
// granted, so nothing is reported as missed.
TEST(PrivacySettings, AccessIsHeldUnlessDeniedAndNeverInASandbox) {
    const URL home = URL::fileURL("/home/me", true);
    for (const auto status : {FullDiskAccess::granted, FullDiskAccess::unknown, FullDiskAccess::denied}) {
        Probe probe{status};
        const auto open = PrivacySettings::deciding(false, home, probe.function());
        EXPECT_EQ(open.hasFullDiskAccess(), status != FullDiskAccess::denied);
        EXPECT_TRUE(open.canGrantFullDiskAccess());
        const auto confined = PrivacySettings::deciding(true, home, probe.function());
        EXPECT_FALSE(confined.hasFullDiskAccess());
        EXPECT_FALSE(confined.canGrantFullDiskAccess());
        EXPECT_FALSE(confined.wouldMissProtectedFolders(home));
    }
}

TEST(PrivacySettings, OpeningTheSettingsFailsWithTheGuidingText) {
    // No status function is needed, since opening the settings does not depend on the current
    // status.
    const auto settings = PrivacySettings::deciding(false, URL::fileURL("/home/me", true), nullptr);
    const auto opened = settings.openFullDiskAccess();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().description(),
              "Ormivale couldn\u2019t open System Settings. Open it yourself, then choose Privacy & Security > Full "
              "Disk Access.");
}

TEST(PrivacySettings, TheLiveValueHoldsAccessSinceLinuxHasNoSuchPermission) {
    // Confined (as a Snap) or not: a sandbox's limits are nothing Ormivale could offer to lift.
    const char* snap = std::getenv("SNAP");
    // Copied because a later `setenv` may invalidate the pointer `getenv` gave; afterwards `snap`
    // itself serves only to tell whether the variable was set.
    const std::string kept = snap ? snap : "";
    for (const bool confined : {false, true}) {
        if (confined) ::setenv("SNAP", "/snap/ormivale/1", 1);
        else if (!snap) ::unsetenv("SNAP");
        const auto settings = PrivacySettings::liveValue();
        if (confined) {
            // Without this the confined pass could succeed without the edition ever having seen a
            // sandbox.
            ASSERT_TRUE(AppEdition::live().isSandboxed);
        }
        EXPECT_TRUE(settings.hasFullDiskAccess()) << confined;
        // The root holds every home folder, so it would be the first to be reported if access were
        // found wanting.
        EXPECT_FALSE(settings.wouldMissProtectedFolders(URL::fileURL("/", true))) << confined;
    }
    if (snap) ::setenv("SNAP", kept.c_str(), 1);
    else ::unsetenv("SNAP");
}

TEST(PrivacySettings, TestFormsAnswerAsAgreed) {
    IssueCapture issues;
    const auto unset = PrivacySettings::unimplemented();
    EXPECT_FALSE(unset.openFullDiskAccess());
    EXPECT_FALSE(unset.wouldMissProtectedFolders(URL::fileURL("/", true)));
    EXPECT_TRUE(unset.canGrantFullDiskAccess());
    EXPECT_FALSE(unset.hasFullDiskAccess());
    unset.reopen();
    // One issue for each of the five calls above, including those that return a value.
    EXPECT_EQ(issues.issues().size(), 5u);

    const auto test = PrivacySettings::testValue();
    EXPECT_FALSE(test.wouldMissProtectedFolders(URL::fileURL("/", true)));
    EXPECT_TRUE(test.canGrantFullDiskAccess());
    EXPECT_FALSE(test.hasFullDiskAccess());
    // Still five: the three questions to this form have agreed answers and report nothing, unlike
    // `reopen` below.
    EXPECT_EQ(issues.issues().size(), 5u);
    test.reopen();
    EXPECT_EQ(issues.issues().back(), "Unimplemented: 'PrivacySettings.reopen'");
}

} // namespace
} // namespace ormivale
