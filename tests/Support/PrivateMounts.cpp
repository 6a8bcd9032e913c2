#include "Support/PrivateMounts.hpp"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ormivale::testing {

int PrivateMounts::run(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) return unavailable;
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0) _exit(unavailable);
        // Nothing mounted here may reach the parent's namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(unavailable);
        _exit(body() & 0xFF);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool PrivateMounts::mountMemoryVolume(const std::string& folder, int kilobytes) {
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
    return mount("ormivale-test", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

void PrivateMounts::expectPassed(int result) {
    if (result == unavailable)
        GTEST_SKIP() << "this machine does not let a test mount a memory volume of its own (no mount namespace)";
    EXPECT_EQ(result, 0) << "see the failed check printed above";
}

} // namespace ormivale::testing
