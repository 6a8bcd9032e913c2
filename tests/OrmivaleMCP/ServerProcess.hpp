#pragma once

#include "Support/ProgramRun.hpp"

namespace ormivale::testing {

using ServerRun = ProgramRun;

// Runs the built ormivale-mcp (see runProgram).
inline ServerRun runServer(const std::string& input, const std::map<std::string, std::string>& environment) {
    return runProgram(ORMIVALE_MCP_SERVER_PATH, input, environment);
}

} // namespace ormivale::testing
