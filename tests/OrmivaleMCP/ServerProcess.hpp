#pragma once

#include "Support/PipedRun.hpp"

namespace ormivale::testing {

using ServerRun = PipedRun;

// Runs the built ormivale-mcp (see runPiped).
inline ServerRun runServer(const std::string& input, const std::map<std::string, std::string>& environment) {
    return runPiped(ORMIVALE_MCP_SERVER_PATH, input, environment);
}

} // namespace ormivale::testing
