/*
 * Asks the kernel for the executable's path and cuts the buffer to readlink's count, as readlink
 * adds no terminator.
 */
#include "OrmivaleCore/Foundation/RunningProgram.hpp"

#include <climits>
#include <unistd.h>

namespace ormivale {

std::string runningProgramPath() {
    std::string program(PATH_MAX, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size());
    program.resize(length > 0 ? size_t(length) : 0);
    return program;
}

} // namespace ormivale
