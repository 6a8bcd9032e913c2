/*
 * Appends the server's name to the running program's folder and accepts the result if it is a
 * regular file this process may execute. The file type is tested as well because X_OK on a folder
 * means that it can be searched. bundled keeps its first answer, even none.
 */
#include "OrmivaleCore/Settings/AssistantServer.hpp"

#include "OrmivaleCore/Foundation/RunningProgram.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace ormivale {

std::optional<URL> AssistantServer::locating(const std::string& programFolder) {
    const URL server = URL::fileURL(programFolder, true).appendingPathComponent(programName, false);
    struct stat status{};
    if (::stat(server.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    if (::access(server.path().c_str(), X_OK) != 0) return std::nullopt;
    return server;
}

const std::optional<URL>& AssistantServer::bundled() {
    static const std::optional<URL> server = [] {
        const std::string program = runningProgramPath();
        if (program.empty()) return std::optional<URL>();
        return locating(URL::fileURL(program).deletingLastPathComponent().path());
    }();
    return server;
}

} // namespace ormivale
