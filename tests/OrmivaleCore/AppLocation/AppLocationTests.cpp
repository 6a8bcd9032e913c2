/*
 * Checks how the application judges the place it runs from, and how it remembers that the user
 * wants to keep it there. The first tests call the plain rules directly: the place, the build
 * number and the staging name. The later ones build whole AppLocation values, first over a
 * captured variable and then over a settings file, and follow a kept place from keepInPlace back
 * to the next misplacement answer.
 */
#include "OrmivaleCore/AppLocation/AppLocation.hpp"

#include "OrmivaleCore/Settings/SettingsFile.hpp"
#include "OrmivaleCore/Settings/SettingsKeys.hpp"
#include "Support/IssueCapture.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

const URL userHome = URL::fileURL("/Users/me", true);

// Translocation is checked first, then Applications, then disk image and Downloads: a bundle in
// /Applications/Utilities is well placed even on a disk image. Whole path components count, so
// /ApplicationsOld is not Applications, and ".." is resolved before Downloads is compared.
TEST(AppMisplacement, DecidesByPlaceInOrder) {
    const struct {
        const char* bundle;
        bool onDiskImage;
        std::optional<AppMisplacement> misplacement;
    } cases[] = {
        {"/Applications/Ormivale.app", false, std::nullopt},
        {"/Applications/Utilities/Ormivale.app", true, std::nullopt},
        {"/Users/me/Applications/Tools/Ormivale.app", false, std::nullopt},
        {"/ApplicationsOld/Ormivale.app", false, std::nullopt},
        {"/ApplicationsOld/Ormivale.app", true, AppMisplacement::diskImage},
        {"/Volumes/Ormivale/Ormivale.app", true, AppMisplacement::diskImage},
        {"/Users/me/Downloads/Ormivale.app", false, AppMisplacement::downloads},
        {"/Users/me/Downloads/unpacked/Ormivale.app", false, AppMisplacement::downloads},
        {"/Users/me/Downloads/../Desktop/Ormivale.app", false, std::nullopt},
        {"/private/var/folders/x/AppTranslocation/ABC/d/Ormivale.app", false, AppMisplacement::translocated},
        // Translocation wins even over a place in Applications or Downloads.
        {"/Applications/AppTranslocation/Ormivale.app", false, AppMisplacement::translocated},
        {"/Users/me/Desktop/Ormivale.app", false, std::nullopt},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(appMisplacementOf(URL::fileURL(example.bundle, true), example.onDiskImage, userHome),
                  example.misplacement)
            << example.bundle;
    }
}

TEST(AppLocation, ReadsBuildNumbersOnlyAsWholeNumbers) {
    const struct {
        const char* text;
        std::optional<int64_t> number;
    } cases[] = {
        {"42", 42},     {"+7", 7},   {"-3", -3},  {"1.2", std::nullopt}, {"", std::nullopt},
        {" 4", std::nullopt}, {"4a", std::nullopt}, {"+-4", std::nullopt}, {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
    };
    // The last two cases sit on either side of the limit: INT64_MAX is read, and one more gives no
    // number instead of wrapping.
    for (const auto& example : cases) EXPECT_EQ(AppLocation::buildNumber(example.text), example.number) << example.text;

    // The copy is kept when the first number is at least the second. A missing second number acts
    // as 0, so 0 keeps the copy and -1 does not.
    EXPECT_TRUE(AppLocation::keepsExistingCopy(12, 12));
    EXPECT_FALSE(AppLocation::keepsExistingCopy(11, 12));
    EXPECT_FALSE(AppLocation::keepsExistingCopy(std::nullopt, 12));
    EXPECT_TRUE(AppLocation::keepsExistingCopy(0, std::nullopt));
    EXPECT_FALSE(AppLocation::keepsExistingCopy(-1, std::nullopt));
}

TEST(AppLocation, StagesACopyInAHiddenItemBesideTheDestination) {
    EXPECT_EQ(AppLocation::stagingURL(URL::fileURL("/Applications/Ormivale.app", true)).path(),
              "/Applications/.Ormivale.app.new");
}

TEST(AppLocation, OffersTheMoveUntilTheUserKeepsThatPlace) {
    // Stands in for the stored setting. The closures capture it by reference, so every location
    // made below shares it.
    std::optional<std::string> kept;
    const auto locationAt = [&](const char* bundle, bool isSandboxed = false) {
        return AppLocation::deciding({isSandboxed, URL::fileURL(bundle, true), userHome, [] { return false; },
                                      [&] { return kept; }, [&](const std::string& key) { kept = key; }});
    };
    const auto downloaded = locationAt("/Users/me/Downloads/Ormivale.app");
    EXPECT_EQ(downloaded.misplacement(), AppMisplacement::downloads);
    downloaded.keepInPlace();
    EXPECT_EQ(kept, "/Users/me/Downloads/Ormivale.app");
    // The same value changes its answer, so the kept place is read at each call and not when the
    // location is made.
    EXPECT_EQ(downloaded.misplacement(), std::nullopt);
    // Keeping one place covers that exact path, not everything under Downloads.
    EXPECT_EQ(locationAt("/Users/me/Downloads/Other/Ormivale.app").misplacement(), AppMisplacement::downloads);

    // Every translocated launch shares one remembered place, whatever its random path.
    locationAt("/private/var/folders/a/AppTranslocation/1/d/Ormivale.app").keepInPlace();
    EXPECT_EQ(kept, "AppTranslocation");
    EXPECT_EQ(locationAt("/private/var/folders/b/AppTranslocation/2/d/Ormivale.app").misplacement(), std::nullopt);

    // The remembered place is now the translocation marker, so only the sandbox flag can explain
    // why this Downloads path gets no offer.
    EXPECT_EQ(locationAt("/Users/me/Downloads/New/Ormivale.app", true).misplacement(), std::nullopt);
    const auto moved = downloaded.moveToApplications();
    // Stops here on success, because the next line reads the error.
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().description(), std::string(AppLocation::moveFailedDescription));
}

TEST(AppLocation, TheLiveValueIsNeverMisplacedAndRemembersTheKeptPlace) {
    TemporaryFolder temporary;
    const auto file = std::make_shared<SettingsFile>(temporary / "settings.json");
    const auto location = AppLocation::keptIn(file);
    EXPECT_EQ(location.misplacement(), std::nullopt);
    location.keepInPlace();
    const auto kept = file->value(SettingsKeys::keptInPlacePath);
    // The value must exist before the next line looks into it.
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->empty());
}

TEST(AppLocation, TestFormsAnswerAsAgreed) {
    IssueCapture issues;
    // Each unset member reports an issue when called and still returns a harmless answer, so the
    // issues below follow the order of the calls.
    const auto unset = AppLocation::unimplemented();
    EXPECT_EQ(unset.misplacement(), std::nullopt);
    EXPECT_FALSE(unset.moveToApplications());
    unset.keepInPlace();
    EXPECT_EQ(issues.issues(), (std::vector<std::string>{"Unimplemented: 'AppLocation.misplacement'",
                                                         "Unimplemented: 'AppLocation.moveToApplications'",
                                                         "Unimplemented: 'AppLocation.keepInPlace'"}));
    EXPECT_EQ(AppLocation::testValue().misplacement(), std::nullopt);
    // Still three: the test value answered without reporting anything.
    EXPECT_EQ(issues.issues().size(), 3u);
}

} // namespace
} // namespace ormivale
