#pragma once

#include "Ormivale/CommandLine/CommandLine.hpp"

#include <ostream>

namespace ormivale {

// `ormivale --get-folder-size`: measures the folder with the core scanner, prints the size in the
// asked form and returns the exit status. Ctrl+C (or a termination request) cancels the
// measurement. Needs no display and makes no window.
int runGetFolderSize(const CommandLine::GetFolderSize& command, std::ostream& output, std::ostream& errors);

} // namespace ormivale
