/*
 * Forks a child that starts a real save and exits from inside the save's own write callback, then
 * finds what it left by comparing the folder's names before and after. The leftover is renamed on
 * request.
 */
#include "Support/StoppedSave.hpp"

#include "OrmivaleCore/Foundation/FileWriting.hpp"
#include "Support/TemporaryFolder.hpp"

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace ormivale::testing {

bool leaveStoppedSave(const std::string& folder, const std::string& fileName, size_t bytes,
                      const std::string& stagingName) {
    const std::vector<std::string> before = namesIn(folder);
    const pid_t child = ::fork();
    if (child == 0) {
        // The process ends in the middle of the save, as a kill would end it: nothing of the
        // save's own clean-up runs.
        const auto written = writeFileReplacing(folder + "/" + fileName, [bytes](int descriptor) -> int {
            _exit(writeAll(descriptor, std::string(bytes, 's')) ? 0 : 1);
        });
        // Reached only if the callback did not end the process; both codes are non-zero, so the
        // parent reports failure either way.
        _exit(written ? 2 : 3);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the save was not stopped while it wrote (status %d)\n", status);
        return false;
    }
    std::vector<std::string> made;
    const std::vector<std::string> after = namesIn(folder);
    // set_difference needs both lists sorted, which namesIn sees to. With "a" before and "a", "b"
    // after, made holds "b".
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(made));
    if (made.size() != 1 ||
        (!stagingName.empty() && std::rename((folder + "/" + made[0]).c_str(), (folder + "/" + stagingName).c_str()) != 0)) {
        std::fprintf(stderr, "the stopped save left %zu new entries, or its folder kept its name\n", made.size());
        return false;
    }
    return true;
}

} // namespace ormivale::testing
