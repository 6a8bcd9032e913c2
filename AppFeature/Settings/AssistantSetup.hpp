#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"

#include <string>
#include <string_view>

namespace ormivale {

// Why no setup text could be made. An assistant's settings are JSON, which holds only UTF-8
// text, so a server path with other bytes cannot be written into them.
struct AssistantSetupError {
    std::string description() const;
    bool operator==(const AssistantSetupError&) const = default;
};

// The setup an assistant's settings need to start the assistant server at `serverPath`:
// {"mcpServers": {"ormivale": {"command": PATH}}}, pretty-printed, keys sorted, the path spelled
// plainly (no escaped slashes, no percent-escapes).
Expected<std::string, AssistantSetupError> assistantSetup(std::string_view serverPath);

} // namespace ormivale
