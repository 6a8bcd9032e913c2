/*
 * Checks which folders count as protected, and how the probe for full disk access reads a home
 * folder. A path can be tested whole with contains() and overlaps(), or a walk can carry a
 * position down from the root with descend(), one name at a time. The probe is tried on temporary
 * folders whose permissions are changed step by step.
 */
#include "OrmivaleCore/Scanning/ProtectedLocations.hpp"

#include "Support/TemporaryFolder.hpp"
#include "Support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace ormivale {
namespace {

// A home folder that does not exist on this machine: its paths are tested as written.
const URL home = URL::fileURL("/Users/a", true);

TEST(ProtectedLocations, PlacesOfAHomeFolder) {
    const auto locations = ProtectedLocations::forHome(home);
    // contains means in or at a protected place; overlaps also holds for folders above one. A
    // position exists where overlaps holds and contains does not: on the way to a protected place.
    // Cache names are compared with case, the photoslibrary ending without. Pictures overlaps
    // nothing, since a library there is known by its ending and not by a fixed path.
    const struct {
        const char* path;
        bool contains;
        bool overlaps;
        bool hasPosition;
    } cases[] = {
        {"/Users/a/Library/Mail", true, true, false},
        {"/Users/a/Library/Mail/V10/x", true, true, false},
        {"/Users/a/Library", false, true, true},
        {"/Users/a/Library/Containers", false, true, true},
        {"/Users/a/Library/Containers/X", true, true, false},
        {"/Users/a/Library/Caches", false, true, true},
        {"/Users/a/Library/Caches/com.apple.Music", true, true, false},
        {"/Users/a/Library/Caches/com.apple.music", false, false, false},
        {"/Users/a/Documents", false, false, false},
        {"/Users/a/Pictures/Photos Library.photoslibrary", true, true, false},
        {"/Users/a/Pictures/Photos Library.PHOTOSLIBRARY/originals", true, true, false},
        {"/Users/a/Pictures", false, false, false},
        {"/System/Volumes/Data/Users/a/Library/Messages", true, true, false},
        {"/", false, true, true},
    };
    for (const auto& c : cases) {
        const URL folder = URL::fileURL(c.path, true);
        EXPECT_EQ(locations.contains(folder), c.contains) << c.path;
        EXPECT_EQ(locations.overlaps(folder), c.overlaps) << c.path;
        EXPECT_EQ(locations.position(folder).has_value(), c.hasPosition) << c.path;
    }
    EXPECT_EQ(locations.position(URL::fileURL("/", true)), 0);
    const auto library = locations.position(URL::fileURL("/Users/a/Library", true));
    ASSERT_TRUE(library.has_value());
    // From Library, Mail is protected at once, while Fonts leads off the known paths and leaves no
    // position. Even without a position, a name ending in .photoslibrary is still recognised.
    EXPECT_TRUE(locations.descend(library, "Mail").isProtected);
    EXPECT_FALSE(locations.descend(library, "Fonts").node.has_value());
    EXPECT_TRUE(locations.descend(std::nullopt, "x.photoslibrary").isProtected);
}

TEST(ProtectedLocations, NoneProtectsNothing) {
    const auto& none = ProtectedLocations::none();
    for (const char* path : {"/", "/Users/a/Library/Mail", "/x/y.photoslibrary"}) {
        EXPECT_FALSE(none.contains(URL::fileURL(path, true))) << path;
        EXPECT_FALSE(none.overlaps(URL::fileURL(path, true))) << path;
    }
    // The root keeps position 0 even with nothing to protect, but no step leads on from it.
    EXPECT_EQ(none.position(URL::fileURL("/", true)), 0);
    EXPECT_EQ(none.position(URL::fileURL("/Users", true)), std::nullopt);
}

TEST(ProtectedLocations, LinksAreTestedAsTheirTargets) {
    testing::TemporaryFolder folder;
    folder.makeFolder("home");
    folder.makeFolder("home/Library");
    folder.makeFolder("home/Library/Safari");
    // The link sits outside home, so only following it to its target can show that it is
    // protected.
    ASSERT_EQ(symlink((folder / "home/Library/Safari").c_str(), (folder / "link").c_str()), 0);
    const auto locations = ProtectedLocations::forHome(URL::fileURL(folder / "home", true));
    EXPECT_TRUE(locations.contains(URL::fileURL(folder / "link", true)));
    EXPECT_FALSE(locations.contains(URL::fileURL(folder.path(), true)));
}

TEST(FullDiskAccess, ProbesTheHomeFolder) {
    testing::TemporaryFolder folder;
    // Without a Library folder there is nothing to probe, which says neither granted nor denied.
    EXPECT_EQ(FullDiskAccessProbe::status(URL::fileURL(folder.path(), true)), FullDiskAccess::unknown);

    folder.makeFolder("Library");
    folder.makeFolder("Library/Safari");
    folder.makeFolder("Library/Mail");
    // One closed folder does not settle it: Mail can still be read, so the answer is granted.
    ASSERT_EQ(chmod((folder / "Library/Safari").c_str(), 0), 0);
    const URL homeURL = URL::fileURL(folder.path(), true);
    // Lets a process of another user pass through the temporary folder to reach Library.
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    // Mode 0 does not stop root from reading, so the probe runs unprivileged; the status crosses
    // over as an int.
    EXPECT_EQ(testing::runUnprivileged([&] { return static_cast<int>(FullDiskAccessProbe::status(homeURL)); }),
              static_cast<int>(FullDiskAccess::granted));

    // Now that both places are closed, the answer turns to denied.
    ASSERT_EQ(chmod((folder / "Library/Mail").c_str(), 0), 0);
    EXPECT_EQ(testing::runUnprivileged([&] { return static_cast<int>(FullDiskAccessProbe::status(homeURL)); }),
              static_cast<int>(FullDiskAccess::denied));
}

} // namespace
} // namespace ormivale
