/*
 * Forks a child that cuts itself off from the parent's mount namespace and runs a test body there,
 * then carries the body's result back as an exit status, which expectPassed turns into a gtest
 * pass, skip or failure. The two mount helpers act on the namespace of whichever process calls
 * them, so they belong inside a body given to run. A body passes their failure on by returning one
 * of the reserved codes 253 and 254.
 */
#include "Support/PrivateMounts.hpp"

#include "OrmivaleCore/DiskSpace/ProcessOutput.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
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
        // An exit status holds eight bits, so a body returning 256 would read as 0, a pass. _exit
        // keeps the child from running exit handlers and flushing stdio buffers copied from the
        // parent.
        _exit(body() & 0xFF);
    }
    int status = 0;
    // A body killed by a signal ends here as -1, which expectPassed reports as a failure rather
    // than a skip.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool PrivateMounts::mountMemoryVolume(const std::string& folder, int kilobytes) {
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
    return mount("ormivale-test", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

bool PrivateMounts::mountDiskImage(const std::string& image, int megabytes, const std::string& type,
                                   const std::vector<std::string>& options, const std::string& folder) {
    // O_EXCL makes an existing image an error, so mkfs never formats over one.
    const int file = open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0) return false;
    // Widening to off_t before the shift keeps large sizes from overflowing int: 2048 megabytes
    // gives 2147483648 bytes.
    const bool sized = ftruncate(file, off_t{megabytes} << 20) == 0;
    close(file);
    std::vector<std::string> arguments = options;
    arguments.push_back(image);
    const auto installed = [](const std::vector<std::string>& paths) -> std::string {
        for (const std::string& path : paths) {
            if (access(path.c_str(), X_OK) == 0) return path;
        }
        return {};
    };
    const std::string maker = installed({"/usr/sbin/mkfs." + type, "/sbin/mkfs." + type});
    const std::string mounter = installed({"/usr/bin/mount", "/bin/mount"});
    return sized && !maker.empty() && !mounter.empty() && processOutput(maker, arguments) &&
           processOutput(mounter, {"-o", "loop", image, folder});
}

void PrivateMounts::expectPassed(int result) {
    if (result == unavailable)
        GTEST_SKIP() << "this machine does not let a test mount a memory volume of its own (no mount namespace)";
    if (result == noDiskImages)
        GTEST_SKIP() << "this machine cannot make and mount a disk image (no mkfs for it, or no loop devices)";
    EXPECT_EQ(result, 0) << "see the failed check printed above";
}

} // namespace ormivale::testing
