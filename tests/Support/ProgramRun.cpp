/*
 * Starts a child with its three standard streams on pipes, feeds its input from one thread while
 * the calling thread polls both outputs, and then reaps it. Both overloads end in the ProgramStart
 * one. The order matters: the parent drops its copies of the child's pipe ends before reading, and
 * waits for the exit only after both outputs have ended, so a child with much to say is never left
 * blocked on a full pipe.
 */
#include "Support/ProgramRun.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

namespace ormivale::testing {

std::vector<std::string> ProgramRun::lines() const {
    std::vector<std::string> result;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find('\n', start);
        // Text after the last line feed counts as a line, but a closing line feed adds none:
        // "a\n\nb" gives "a", "" and "b", while "a\n" gives just "a".
        if (end == std::string::npos) {
            result.push_back(output.substr(start));
            break;
        }
        result.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

ProgramRun runProgram(const std::string& path, const std::string& input,
                      const std::map<std::string, std::string>& environment) {
    return runProgram(path, ProgramStart{{}, environment, input, {}});
}

ProgramRun runProgram(const std::string& path, const ProgramStart& start) {
    const std::string& input = start.input;
    const auto& environment = start.environment;
    // A child may exit without reading all its input. With the signal ignored, the writer's write
    // then fails with EPIPE instead of ending the test process. The setting stays in force for the
    // whole process afterwards.
    std::signal(SIGPIPE, SIG_IGN);
    int inputPipe[2], outputPipe[2], errorPipe[2];
    // The dup2 copies made for the child lose the close-on-exec flag while the originals keep it.
    // Without the flag the child would hold the write end of its own input and never see it end.
    if (pipe2(inputPipe, O_CLOEXEC) != 0 || pipe2(outputPipe, O_CLOEXEC) != 0 || pipe2(errorPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);

    std::vector<std::string> variables;
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
    std::vector<char*> environmentPointers;
    // Pointers are taken only once the vector is full, since growing it could move the strings
    // they point into.
    for (auto& variable : variables) environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);
    std::string program = path;
    std::vector<std::string> argumentTexts = start.arguments;
    std::vector<char*> arguments{program.data()};
    for (auto& argument : argumentTexts) arguments.push_back(argument.data());
    arguments.push_back(nullptr);

    pid_t child = 0;
    const int spawned =
        posix_spawnp(&child, program.c_str(), &actions, nullptr, arguments.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end of an output pipe, reading that pipe would never reach its
    // end.
    close(inputPipe[0]);
    close(outputPipe[1]);
    close(errorPipe[1]);
    if (spawned != 0) {
        ADD_FAILURE() << "could not start " << program;
        close(inputPipe[1]);
        close(outputPipe[0]);
        close(errorPipe[0]);
        return {};
    }

    std::thread writer([&input, descriptor = inputPipe[1]] {
        std::string_view rest = input;
        while (!rest.empty()) {
            const ssize_t written = write(descriptor, rest.data(), rest.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) break;
            rest.remove_prefix(static_cast<size_t>(written));
        }
        close(descriptor);
    });

    // Nothing drains the outputs during this call, so a child that fills a pipe stays blocked
    // until it returns.
    if (start.whileRunning) start.whileRunning(child);
    ProgramRun run;
    pollfd descriptors[2] = {{outputPipe[0], POLLIN, 0}, {errorPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.output, &run.errors};
    int open = 2;
    char buffer[65536];
    while (open > 0) {
        if (poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int index = 0; index < 2; ++index) {
            // Any event leads to a read, a hang-up included, because bytes may still be waiting in
            // the pipe. A closed entry has descriptor -1, which poll passes over.
            if (descriptors[index].fd < 0 || descriptors[index].revents == 0) continue;
            const ssize_t count = read(descriptors[index].fd, buffer, sizeof buffer);
            if (count > 0) {
                sinks[index]->append(buffer, static_cast<size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                close(descriptors[index].fd);
                descriptors[index].fd = -1;
                --open;
            }
        }
    }
    // The thread refers to the caller's input, so it must finish before this function returns.
    writer.join();
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace ormivale::testing
