/*
 * Runs the built program once and gathers what it wrote and how it ended. The argument and
 * environment arrays are built first, then a forked child takes over two pipes and executes the
 * program. The parent calls the optional hook, drains both pipes together until each reaches its
 * end, and only then waits for the exit status.
 */
#include "Ormivale/Support/ProgramRun.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace ormivale::testing {

std::string programPath() { return ORMIVALE_PROGRAM_PATH; }

ProgramRun runProgram(const std::vector<std::string>& arguments, const ProgramOptions& options) {
    std::vector<std::string> argumentTexts{programPath()};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> environmentTexts;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        // An entry without '=' is its own name here, because substr then takes the whole text.
        const std::string name = text.substr(0, text.find('='));
        if (!options.environment.contains(name)) environmentTexts.push_back(text);
    }
    for (const auto& [name, value] : options.environment) {
        if (value) environmentTexts.push_back(name + "=" + *value);
    }
    // Everything the child needs is prepared before the fork: after it only system calls run.
    std::vector<char*> argv;
    for (auto& text : argumentTexts) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& text : environmentTexts) envp.push_back(text.data());
    envp.push_back(nullptr);

    int output[2];
    int errors[2];
    if (pipe2(output, O_CLOEXEC) != 0) return {};
    if (pipe2(errors, O_CLOEXEC) != 0) return {};
    // Only root can change user, so any other caller's request is ignored and the run keeps that
    // user.
    const bool dropsPrivileges = options.unprivileged && geteuid() == 0;
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        // The copies made by dup2 survive execve, while the close-on-exec originals vanish with
        // it.
        dup2(output[1], STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        if (dropsPrivileges) {
            const gid_t nobody = 65534;
            // The user id goes last: once it is given up, the process may no longer change its
            // groups.
            if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(125);
        }
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails.
        _exit(127);
    }
    // While the parent held a write end, its reads would never meet the end of the stream.
    close(output[1]);
    close(errors[1]);
    if (options.whileRunning) options.whileRunning(child);

    ProgramRun run;
    pollfd streams[2] = {{output[0], POLLIN, 0}, {errors[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        if (poll(streams, 2, -1) < 0) break;
        for (int index = 0; index < 2; ++index) {
            // A closed stream has fd -1, which poll skips.
            if (streams[index].fd < 0 || streams[index].revents == 0) continue;
            char buffer[4096];
            const ssize_t count = read(streams[index].fd, buffer, sizeof buffer);
            if (count > 0) {
                (index == 0 ? run.output : run.errors).append(buffer, size_t(count));
            } else {
                close(streams[index].fd);
                streams[index].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace ormivale::testing
