/*
 * Spawns a child with its standard output on a pipe, collects what it prints and then reaps it.
 * The parent closes its write end right after the spawn, because the read loop sees the end of
 * output only when no write end is left open.
 */
#include "OrmivaleCore/DiskSpace/ProcessOutput.hpp"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ormivale {

std::optional<std::string> processOutput(const std::string& executable, const std::vector<std::string>& arguments,
                                         size_t maximumSize) {
    int pipeFDs[2];
    // Close-on-exec keeps both pipe ends out of the program; the dup2 below makes a copy without
    // that flag, which survives as its standard output.
    if (::pipe2(pipeFDs, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFDs[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> argv;
    // posix_spawn wants non-const pointers. They point into the caller's strings, which outlive
    // the call.
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFDs[1]);
    if (spawned != 0) {
        ::close(pipeFDs[0]);
        return std::nullopt;
    }

    // Read to the end before waiting, so that a large output cannot block the child.
    std::string output;
    bool tooLarge = false;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(pipeFDs[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        // Tested before appending, so `output` never passes the limit; exactly `maximumSize` bytes
        // are still accepted. The kill keeps waitpid from waiting on a child with more to print.
        if (output.size() + size_t(count) > maximumSize) {
            tooLarge = true;
            ::kill(child, SIGKILL);
            break;
        }
        output.append(buffer, size_t(count));
    }
    ::close(pipeFDs[0]);
    int status = 0;
    // Runs after a kill too, so that no zombie is left; a signal only restarts the wait.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    if (tooLarge || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

} // namespace ormivale
