/*
 * Builds the JSON text a user pastes into an assistant's configuration, refusing a path that JSON
 * cannot carry unchanged.
 */
#include "AppFeature/Settings/AssistantSetup.hpp"

#include "OrmivaleCore/Foundation/UTF8.hpp"

#include <nlohmann/json.hpp>

namespace ormivale {

std::string AssistantSetupError::description() const {
    return "Ormivale couldn’t make the setup, because the path of ormivale-mcp isn’t valid UTF-8 text, which an "
           "assistant’s settings can’t hold. Install Ormivale in a folder whose name is valid UTF-8, then click Copy "
           "Setup again.";
}

Expected<std::string, AssistantSetupError> assistantSetup(std::string_view serverPath) {
    if (!isValidUTF8(serverPath)) return Unexpected(AssistantSetupError{});
    // nlohmann's objects keep their keys sorted, and it never escapes "/".
    const nlohmann::json setup = {{"mcpServers", {{"ormivale", {{"command", std::string(serverPath)}}}}}};
    // The indent is two spaces, and `false` leaves non-ASCII characters as they are, so a folder
    // named "Café" stays readable instead of becoming an escape sequence.
    return setup.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace ormivale
