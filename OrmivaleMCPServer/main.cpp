#include "OrmivaleCore/Settings/SettingsFile.hpp"
#include "OrmivaleMCP/Protocol/ScanServer.hpp"
#include "OrmivaleMCP/Server/AssistantPermission.hpp"
#include "OrmivaleMCP/Server/LineLoop.hpp"
#include "OrmivaleMCP/Tools/ScanTools.hpp"

#include <csignal>
#include <unistd.h>

// ormivale-mcp: the assistant server an AI assistant starts and talks to over standard input and
// output. It takes no arguments and ends when its input ends.
int main() {
    // A client that goes away must end the server through a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);

    const auto permission = ormivale::AssistantPermission::fromSettingsFile(ormivale::SettingsFile::defaultPath());
    ormivale::ScanTools tools([permission] { return permission.isAllowed(); });
    ormivale::ScanServer server(tools, ORMIVALE_VERSION);
    return ormivale::runLineLoop(server, STDIN_FILENO, STDOUT_FILENO);
}
