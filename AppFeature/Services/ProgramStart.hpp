#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ormivale {

// Other programs, started as the desktop starts applications: never through a shell, and never
// waited for by the caller.
struct ProgramStart {
    // Where a program named in a command is: as written when it holds a slash, else in the first
    // of `folders` that has it; none when it is not there or cannot be run.
    static std::optional<std::string> installed(const std::string& program, const std::vector<std::string>& folders);

    // Starts `program` with the words as its arguments (the first its name), as a program of its
    // own: in a session of its own, with the default signal dispositions and its input from
    // /dev/null. A thread of its own waits for it to end, so that it leaves no zombie and no one
    // else waits, and then gives `ended` (when set) its wait status. 0, or why it did not start
    // (it could not be run: gone, not executable, or its interpreter missing).
    static int onItsOwn(const std::string& program, std::vector<std::string> words,
                        std::function<void(int waitStatus)> ended = {});
};

} // namespace ormivale
