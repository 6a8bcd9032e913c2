#pragma once

#include "Support/TemporaryFolder.hpp"

#include <map>
#include <string>

namespace ormivale::testing {

// A home folder of its own for a started server, with the settings and data folders inside it
// and the time zone fixed, so that the server sees nothing of the machine's user.
class ServerEnvironment {
public:
    ServerEnvironment();

    const TemporaryFolder& home() const { return home_; }
    std::string settingsPath() const;

    // Writes the settings file with exactly these contents (any text, so damaged files too).
    void writeSettings(const std::string& contents) const;
    void allowAssistants(bool allowed) const;

    std::map<std::string, std::string> variables() const;

private:
    TemporaryFolder home_;
};

} // namespace ormivale::testing
