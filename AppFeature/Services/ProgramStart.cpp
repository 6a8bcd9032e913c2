/*
 * Finds a command's executable and launches it detached from the application. The path `installed`
 * returns can be handed to `onItsOwn`, which itself searches no folders. The launch call returns
 * at once, while a detached thread reaps the child and then runs the callback on that thread, not
 * on the caller's.
 */
#include "AppFeature/Services/ProgramStart.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ormivale {

std::optional<std::string> ProgramStart::installed(const std::string& program, const std::vector<std::string>& folders) {
    if (program.empty()) return std::nullopt;
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0 ? std::optional(program) : std::nullopt;
    for (const auto& folder : folders)
        if (std::string path = folder + "/" + program; ::access(path.c_str(), X_OK) == 0) return path;
    return std::nullopt;
}

int ProgramStart::onItsOwn(const std::string& program, std::vector<std::string> words,
                           std::function<void(int waitStatus)> ended) {
    // These pointers lead into the strings of `words`, so `words` must stay unchanged until the
    // spawn call returns. The null pointer ends the list, as exec requires.
    std::vector<char*> arguments;
    for (auto& word : words) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // A blocked signal mask and ignored signals both survive exec, so the child needs an empty
    // mask as well as default dispositions.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&defaults, signal);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    // A program that could not be run is this call's error: the child's exec failing is reported.
    const int error = ::posix_spawn(&child, program.c_str(), &actions, &attributes, arguments.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return error;
    std::thread([child, ended = std::move(ended)] {
        int status = 0;
        // A signal can interrupt the wait before the child ends; only that case is retried.
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        if (ended) ended(status);
    }).detach();
    return 0;
}

} // namespace ormivale
