#pragma once

#include <string>

namespace ormivale {

// The path of this process's executable (/proc/self/exe); empty when it cannot be read.
std::string runningProgramPath();

} // namespace ormivale
