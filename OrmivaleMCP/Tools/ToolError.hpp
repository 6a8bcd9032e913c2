#pragma once

#include <string>

namespace ormivale {

// Why a tool could not answer: the exact text the assistant is shown.
struct ToolError {
    std::string message;
    bool operator==(const ToolError&) const = default;
};

} // namespace ormivale
