#pragma once

#include <string>

namespace ormivale {

// The answer of a known tool: its text, and whether the text says why it could not run.
struct ToolResult {
    std::string text;
    bool isError = false;

    static ToolResult success(std::string text) { return {std::move(text), false}; }
    static ToolResult failure(std::string text) { return {std::move(text), true}; }
    bool operator==(const ToolResult&) const = default;
};

} // namespace ormivale
