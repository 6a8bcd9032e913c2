#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace ormivale {

// The permission gate: whether the user lets AI assistants read scan results, decided anew
// before every tool call from the application's settings, so that a change in the application
// applies from the next call on.
class AssistantPermission {
public:
    // The whole settings object as stored now; nothing when the settings are missing,
    // unreadable or damaged.
    using ReadSettings = std::function<std::optional<nlohmann::json>()>;

    explicit AssistantPermission(ReadSettings readSettings) : readSettings_(std::move(readSettings)) {}

    // A gate that reads the shared settings file at `path` (SettingsFile::defaultPath() for the
    // server) on every call.
    static AssistantPermission fromSettingsFile(std::string path);

    // True only when the settings hold "areAIAssistantsAllowed" as true or as a number equal to 1.
    bool isAllowed() const;

    // The rule for one stored value: true or 1 allow; false, 0, any other number or type, and
    // no value refuse.
    static bool allows(const nlohmann::json* value);

private:
    ReadSettings readSettings_;
};

} // namespace ormivale
