#include "OrmivaleMCP/Server/AssistantPermission.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace ormivale {
namespace {

constexpr std::string_view settingKey = "areAIAssistantsAllowed";
constexpr off_t largestSettingsFile = 1024 * 1024;

// The file is opened without blocking and must be a regular file of sane size: a FIFO or a
// device put in its place must not stall or flood the server.
std::optional<nlohmann::json> readSettingsFile(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) return std::nullopt;
    struct stat status {};
    std::string contents;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= largestSettingsFile) {
        char buffer[16384];
        while (contents.size() <= static_cast<size_t>(largestSettingsFile)) {
            const ssize_t count = read(descriptor, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            contents.append(buffer, static_cast<size_t>(count));
        }
    }
    close(descriptor);
    auto settings = nlohmann::json::parse(contents, nullptr, false);
    if (!settings.is_object()) return std::nullopt;
    return settings;
}

} // namespace

std::string AssistantPermission::settingsFilePath() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        return std::string(config) + "/ormivale/settings.json";
    }
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] == '/' ? home : "") + "/.config/ormivale/settings.json";
}

AssistantPermission AssistantPermission::fromSettingsFile(std::string path) {
    return AssistantPermission([path = std::move(path)] { return readSettingsFile(path); });
}

bool AssistantPermission::isAllowed() const {
    if (!readSettings_) return false;
    const std::optional<nlohmann::json> settings = readSettings_();
    if (!settings || !settings->is_object()) return false;
    const auto value = settings->find(settingKey);
    return allows(value == settings->end() ? nullptr : &*value);
}

bool AssistantPermission::allows(const nlohmann::json* value) {
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number_unsigned()) return value->get<uint64_t>() == 1;
    if (value->is_number_integer()) return value->get<int64_t>() == 1;
    if (value->is_number_float()) return value->get<double>() == 1.0;
    return false;
}

} // namespace ormivale
