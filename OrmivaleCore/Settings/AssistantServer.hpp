#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <optional>
#include <string>

namespace ormivale {

// Where the application expects the assistant server: "ormivale-mcp" installed beside the
// running program. Without it the assistant settings and help topic are not offered.
struct AssistantServer {
    static constexpr const char* programName = "ormivale-mcp";

    // Decided once per process, from the folder of /proc/self/exe.
    static const std::optional<URL>& bundled();
    // The server in `programFolder` when an executable file is there.
    static std::optional<URL> locating(const std::string& programFolder);
};

} // namespace ormivale
