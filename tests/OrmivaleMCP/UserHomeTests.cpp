/*
 * Checks the step from a leading tilde to a full path and back, against the real home folder of
 * whoever runs the tests.
 */
#include "OrmivaleMCP/Tools/UserHome.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

TEST(UserHome, ExpandsALeadingTilde) {
    const auto home = userHomeFolder();
    ASSERT_TRUE(home.has_value());
    // With "/" as the home, "~/Scans" has to become "/Scans", so the base is empty to avoid a
    // double slash.
    const std::string base = *home == "/" ? "" : *home;
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {"~", *home},
        {"~/Scans/a.ormivale", base + "/Scans/a.ormivale"},
        {"~root/a.ormivale", "/root/a.ormivale"},
        {"~no-such-user-here/a", "~no-such-user-here/a"},
        {"/abs/~/a", "/abs/~/a"},
        {"relative/a", "relative/a"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(expandingTilde(c.path), c.expected) << c.path;
    // Left out for the home "/", where the base is empty.
    if (*home != "/") {
        EXPECT_EQ(abbreviatingHome(base + "/Scans"), "~/Scans");
    }
    EXPECT_EQ(abbreviatingHome("/elsewhere/Scans"), "/elsewhere/Scans");
}

} // namespace
} // namespace ormivale
