#include "OrmivaleCore/Foundation/CommandOutput.hpp"
#include "OrmivaleCore/Settings/SettingsFile.hpp"
#include "OrmivaleCore/Text/DisplayName.hpp"
#include "OrmivaleMCP/Protocol/ScanServer.hpp"
#include "OrmivaleMCP/Server/AssistantPermission.hpp"
#include "OrmivaleMCP/Server/LineLoop.hpp"
#include "OrmivaleMCP/Tools/ScanTools.hpp"

#include <csignal>
#include <iostream>
#include <string_view>
#include <unistd.h>

namespace {

// The exit statuses, as `ormivale` numbers them.
constexpr int succeeded = 0;
constexpr int unwritten = 1;
constexpr int usageError = 2;

constexpr std::string_view usage =
    "Usage: ormivale-mcp\n"
    "\n"
    "The assistant server of Ormivale: an AI assistant starts it and speaks the Model Context\n"
    "Protocol with it on standard input and output. It answers questions from the scans you save\n"
    "while Settings lets AI assistants read scan results, changes nothing on the disk, and ends\n"
    "when its input ends. Settings > Copy Setup gives the text that sets it up in an assistant.\n"
    "\n"
    "  -h, --help  show this text\n"
    "  --version   show the version\n"
    "\n"
    "Exit status: 0 done, 1 the output can\u2019t be written, 2 wrong arguments.\n";

} // namespace

// ormivale-mcp: the assistant server an AI assistant starts and talks to over standard input and
// output. It takes no arguments besides --help and --version, and ends when its input ends.
int main(int argc, char** argv) {
    ormivale::openClosedStandardDescriptors();
    bool optionsEnded = false;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        const bool isOption = !optionsEnded && argument.size() > 1 && argument.front() == '-';
        // "--" ends the options, as for any program; no argument may follow it either.
        if (isOption && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (isOption && (argument == "--help" || argument == "-h")) {
            std::cout << usage;
            return ormivale::finishCommandOutput(std::cout, std::cerr, "ormivale-mcp") ? succeeded : unwritten;
        }
        if (isOption && argument == "--version") {
            std::cout << "ormivale-mcp " << ORMIVALE_VERSION << "\n";
            return ormivale::finishCommandOutput(std::cout, std::cerr, "ormivale-mcp") ? succeeded : unwritten;
        }
        const std::string what = isOption ? "unknown option" : "unexpected argument";
        std::cerr << "ormivale-mcp: " << what << " \u201C" << ormivale::displayName(argument) << "\u201D\n\n" << usage;
        return usageError;
    }

    // A client that goes away must end the server through a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);

    const auto permission = ormivale::AssistantPermission::fromSettingsFile(ormivale::SettingsFile::defaultPath());
    ormivale::ScanTools tools([permission] { return permission.isAllowed(); });
    ormivale::ScanServer server(tools, ORMIVALE_VERSION);
    return ormivale::runLineLoop(server, STDIN_FILENO, STDOUT_FILENO);
}
