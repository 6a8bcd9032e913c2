#pragma once

#include <string>
#include <string_view>

namespace ormivale {

// The setting that lets the assistant server answer tool calls. The application writes it; the
// server reads it from the shared settings file before every tool call.
struct AIAssistantsSetting {
    static constexpr std::string_view key = "areAIAssistantsAllowed";

    // True only when the file holds the Boolean true under the key. A file that is missing,
    // unreadable or damaged, a missing key and a value of any other type all mean false.
    static bool isAllowed(const std::string& settingsPath);
    // The same for the settings file at its default place.
    static bool isAllowed();
};

} // namespace ormivale
