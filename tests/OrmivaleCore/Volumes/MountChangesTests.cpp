/*
 * Checks that mount watchers deliver a signal for mounts and unmounts, and end when stopped or
 * when the table cannot be read. The mounting runs through PrivateMounts in a child whose return
 * code is judged afterwards by expectPassed.
 */
#include "OrmivaleCore/Volumes/MountChanges.hpp"

#include "Support/IssueCapture.hpp"
#include "Support/PrivateMounts.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/mount.h>
#include <unistd.h>

namespace ormivale {
namespace {

using testing::PrivateMounts;
using testing::TemporaryFolder;


TEST(MountChanges, SignalsEveryMountAndUnmountAndNothingOnceStopped) {
    TemporaryFolder temporary;
    for (const char* folder : {"a", "b", "c"}) temporary.makeFolder(folder);

    const int result = PrivateMounts::run([&]() -> int {
        // A lost signal would leave the child waiting: end it instead.
        alarm(20);
        // Both watchers exist before the first mount, so each has to signal it; one taking the
        // signal must not use it up for the other.
        auto first = MountChanges::watching();
        auto second = MountChanges::watching();
        // Only this first mount may be refused, which reports the test as unavailable; once it has
        // worked, the later ones are required.
        if (!PrivateMounts::mountMemoryVolume(temporary / "a", 64)) return PrivateMounts::unavailable;
        REQUIRE_IN_CHILD(first.next().has_value());
        REQUIRE_IN_CHILD(second.next().has_value());

        // Two mounts made before the consumer looks give two signals, none merged.
        REQUIRE_IN_CHILD(PrivateMounts::mountMemoryVolume(temporary / "b", 64));
        REQUIRE_IN_CHILD(PrivateMounts::mountMemoryVolume(temporary / "c", 64));
        REQUIRE_IN_CHILD(first.next().has_value());
        // Had the two mounts been merged, this call would wait until the alarm ends the child.
        REQUIRE_IN_CHILD(first.next().has_value());
        REQUIRE_IN_CHILD(umount((temporary / "a").c_str()) == 0);
        REQUIRE_IN_CHILD(first.next().has_value());

        first.terminate();
        REQUIRE_IN_CHILD(umount((temporary / "b").c_str()) == 0);
        // The unmount came after terminate, so the stream must report its end rather than that
        // change.
        REQUIRE_IN_CHILD(!first.next().has_value());
        return 0;
    });
    PrivateMounts::expectPassed(result);
}

TEST(MountChanges, AnUnreadableTableEndsTheStreamAtOnce) {
    TemporaryFolder temporary;
    IssueCapture issues;
    auto stream = MountChanges::watching(temporary / "missing");
    EXPECT_FALSE(stream.next().has_value());
    EXPECT_TRUE(issues.contains("Mounts cannot be watched"));
}

} // namespace
} // namespace ormivale
