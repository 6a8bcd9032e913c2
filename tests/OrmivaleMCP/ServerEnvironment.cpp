/*
 * Lays out a home folder for a server under test and hands out the environment that points the
 * server to it through HOME. The constructor writes no settings file, so settings exist only once
 * a test writes them.
 */
#include "ServerEnvironment.hpp"

namespace ormivale::testing {

ServerEnvironment::ServerEnvironment() {
    // Parents come before their children, so each call has one level to make.
    home_.makeFolder(".config");
    home_.makeFolder(".config/ormivale");
    home_.makeFolder(".local");
    home_.makeFolder(".local/share");
}

std::string ServerEnvironment::settingsPath() const { return home_ / ".config/ormivale/settings.json"; }

void ServerEnvironment::writeSettings(const std::string& contents) const {
    home_.writeFile(".config/ormivale/settings.json", contents);
}

void ServerEnvironment::allowAssistants(bool allowed) const {
    writeSettings(std::string("{\"areAIAssistantsAllowed\": ") + (allowed ? "true" : "false") + "}");
}

std::map<std::string, std::string> ServerEnvironment::variables() const {
    // What assistants typically hand a server they start: little more than HOME and PATH.
    return {
        {"HOME", home_.path()},
        {"PATH", "/usr/bin:/bin"},
        {"TZ", "UTC"},
    };
}

} // namespace ormivale::testing
