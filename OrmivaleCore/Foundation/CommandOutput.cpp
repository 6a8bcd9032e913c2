#include "OrmivaleCore/Foundation/CommandOutput.hpp"

#include "OrmivaleCore/Foundation/POSIXError.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ormivale {

bool finishCommandOutput(std::ostream& output, std::ostream& errors, std::string_view program) {
    // Standard output to a file or a pipe keeps what was printed in its buffer until this flush
    // writes it, so the failed write's reason is the one left in errno. A stream that failed
    // before (a text larger than the buffer) kept no reason.
    int reason = 0;
    if (output) {
        errno = 0;
        output.flush();
        if (output) return true;
        reason = errno;
    }
    errors << program << ": couldn\u2019t write to standard output";
    if (reason != 0) errors << ": " << POSIXError{reason}.description();
    errors << "\n";
    errors.flush();
    return false;
}

void openClosedStandardDescriptors() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is this one, since those below it are open by now.
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened < 0 || opened == descriptor) continue;
        ::dup2(opened, descriptor);
        ::close(opened);
    }
}

} // namespace ormivale
