#include "OrmivaleCore/Foundation/CommandOutput.hpp"

#include "OrmivaleCore/Foundation/POSIXError.hpp"

#include <cerrno>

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

} // namespace ormivale
