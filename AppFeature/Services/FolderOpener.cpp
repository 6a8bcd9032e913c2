#include "AppFeature/Services/FolderOpener.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace ormivale {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> splitOn(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The groups of a desktop entry or mimeapps.list file: group name -> key -> value, with the
// string escapes (\s, \n, \t, \r, \\) decoded. Localised keys ("Name[de]") are left out.
using KeyFile = std::map<std::string, std::map<std::string, std::string>>;

std::string unescapedValue(std::string_view value) {
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text.push_back(value[i]);
            continue;
        }
        switch (value[++i]) {
        case 's': text.push_back(' '); break;
        case 'n': text.push_back('\n'); break;
        case 't': text.push_back('\t'); break;
        case 'r': text.push_back('\r'); break;
        case '\\': text.push_back('\\'); break;
        default: text.push_back('\\'); text.push_back(value[i]); break;
        }
    }
    return text;
}

std::optional<KeyFile> readKeyFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    KeyFile groups;
    std::string line, group;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            group = close == std::string::npos ? std::string() : line.substr(1, close - 1);
            continue;
        }
        const auto equals = line.find('=');
        if (group.empty() || equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        if (key.find('[') != std::string::npos) continue;
        size_t valueStart = equals + 1;
        while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
        groups[group].emplace(std::move(key), unescapedValue(std::string_view(line).substr(valueStart)));
    }
    return groups;
}

std::string valueOf(const KeyFile& file, const std::string& group, const std::string& key) {
    const auto found = file.find(group);
    if (found == file.end()) return {};
    const auto value = found->second.find(key);
    return value == found->second.end() ? std::string() : value->second;
}

bool isInstalledProgram(const std::string& program, const std::vector<std::string>& folders) {
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
    return std::ranges::any_of(folders, [&](const std::string& folder) {
        return ::access((folder + "/" + program).c_str(), X_OK) == 0;
    });
}

// Desktop entries by id, the first of each id in the folders' order; ids of entries in
// subfolders join the folder names with "-".
std::map<std::string, std::string> entryPaths(const std::vector<std::string>& folders) {
    std::map<std::string, std::string> paths;
    for (const auto& folder : folders) {
        std::error_code error;
        for (fs::recursive_directory_iterator item(folder, fs::directory_options::skip_permission_denied, error), end;
             !error && item != end; item.increment(error)) {
            const fs::path& path = item->path();
            if (path.extension() != ".desktop") continue;
            std::string id = path.lexically_relative(folder).generic_string();
            std::replace(id.begin(), id.end(), '/', '-');
            paths.emplace(std::move(id), path.string());
        }
    }
    return paths;
}

// The mimeapps.list files of one folder, the desktop-specific ones first.
std::vector<std::string> listFiles(const std::string& folder, const std::vector<std::string>& desktops) {
    std::vector<std::string> files;
    for (const auto& desktop : desktops) files.push_back(folder + "/" + desktop + "-mimeapps.list");
    files.push_back(folder + "/mimeapps.list");
    return files;
}

} // namespace

FolderOpener::Places FolderOpener::Places::from(const UserFolders& user,
                                                const std::map<std::string, std::string>& environment) {
    const auto variable = [&](const char* name) -> std::string {
        const auto found = environment.find(name);
        return found == environment.end() ? std::string() : found->second;
    };
    // Relative paths in these lists are invalid and ignored.
    const auto list = [&](const char* name, const char* fallback) {
        auto folders = splitOn(variable(name), ':');
        std::erase_if(folders, [](const std::string& folder) { return folder.empty() || folder.front() != '/'; });
        return folders.empty() ? splitOn(fallback, ':') : folders;
    };

    Places places;
    places.configFolders = {user.config};
    for (auto& folder : list("XDG_CONFIG_DIRS", "/etc/xdg")) places.configFolders.push_back(std::move(folder));
    std::vector<std::string> dataFolders = {user.data};
    for (auto& folder : list("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) dataFolders.push_back(std::move(folder));
    for (const auto& folder : dataFolders) places.applicationFolders.push_back(folder + "/applications");
    for (const auto& desktop : splitOn(variable("XDG_CURRENT_DESKTOP"), ':')) places.desktops.push_back(lowercased(desktop));
    places.programFolders = splitOn(environment.contains("PATH") ? variable("PATH") : "/usr/local/bin:/usr/bin:/bin", ':');
    return places;
}

FolderOpener::Places FolderOpener::Places::current() {
    std::map<std::string, std::string> environment;
    for (const char* name : {"XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP", "PATH"})
        if (const char* value = std::getenv(name)) environment.emplace(name, value);
    return from(UserFolders::live(), environment);
}

std::vector<FolderOpener::Entry> FolderOpener::handlers(const Places& places, std::string_view mimeType) {
    const std::string type(mimeType);
    const auto paths = entryPaths(places.applicationFolders);
    std::map<std::string, std::optional<Entry>> readEntries;
    const auto usable = [&](const std::string& id) -> const std::optional<Entry>& {
        auto [found, isNew] = readEntries.try_emplace(id);
        if (!isNew) return found->second;
        const auto path = paths.find(id);
        if (path == paths.end()) return found->second;
        const auto file = readKeyFile(path->second);
        if (!file) return found->second;
        const std::string group = "Desktop Entry";
        const std::string exec = valueOf(*file, group, "Exec"), tryExec = valueOf(*file, group, "TryExec");
        if (valueOf(*file, group, "Type") != "Application" || valueOf(*file, group, "Hidden") == "true" ||
            valueOf(*file, group, "Terminal") == "true" ||
            (!tryExec.empty() && !isInstalledProgram(tryExec, places.programFolders)))
            return found->second;
        Entry entry{id, path->second, exec};
        const auto command = commandLine(entry, "", "");
        if (command.empty() || !isInstalledProgram(command.front(), places.programFolders)) return found->second;
        found->second = std::move(entry);
        return found->second;
    };
    const auto listsType = [&](const std::string& id) {
        const auto file = readKeyFile(paths.at(id));
        return file && std::ranges::count(splitOn(valueOf(*file, "Desktop Entry", "MimeType"), ';'), type) > 0;
    };

    std::vector<std::string> chosen;
    const auto add = [&](const std::string& id) {
        if (std::ranges::find(chosen, id) == chosen.end() && usable(id)) chosen.push_back(id);
    };
    std::vector<std::string> folders = places.configFolders;
    folders.insert(folders.end(), places.applicationFolders.begin(), places.applicationFolders.end());
    for (const auto& folder : folders)
        for (const auto& list : listFiles(folder, places.desktops))
            if (const auto file = readKeyFile(list))
                for (const auto& id : splitOn(valueOf(*file, "Default Applications", type), ';')) add(id);

    std::set<std::string> removed;
    for (const auto& folder : folders) {
        for (const auto& list : listFiles(folder, places.desktops)) {
            const auto file = readKeyFile(list);
            if (!file) continue;
            for (const auto& id : splitOn(valueOf(*file, "Added Associations", type), ';'))
                if (!removed.contains(id)) add(id);
            for (auto& id : splitOn(valueOf(*file, "Removed Associations", type), ';')) removed.insert(std::move(id));
        }
        if (std::ranges::find(places.applicationFolders, folder) == places.applicationFolders.end()) continue;
        // The entries of this folder that name the type, by id for a steady order.
        for (const auto& [id, path] : paths)
            if (path.starts_with(folder + "/") && !removed.contains(id) && listsType(id)) add(id);
    }

    std::vector<Entry> entries;
    for (const auto& id : chosen) entries.push_back(*readEntries.at(id));
    return entries;
}

bool FolderOpener::isOrmivale(const Entry& entry) {
    if (entry.id == "ormivale.desktop") return true;
    const auto words = commandLine(entry, "", "");
    return !words.empty() && fs::path(words.front()).filename() == "ormivale";
}

std::optional<FolderOpener::Entry> FolderOpener::folderHandler(const Places& places) {
    for (auto& entry : handlers(places, "inode/directory"))
        if (!isOrmivale(entry)) return std::move(entry);
    return std::nullopt;
}

std::vector<std::string> FolderOpener::commandLine(const Entry& entry, const std::string& folder, const std::string& url) {
    // Words split at unquoted blanks; inside double quotes a backslash keeps the next character.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    const std::string& exec = entry.exec;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') quoted = false;
            else if (c == '\\' && i + 1 < exec.size()) word.push_back(exec[++i]);
            else word.push_back(c);
        } else if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            inWord = true;
            if (c == '"') quoted = true;
            else word.push_back(c);
        }
    }
    if (quoted) return {};
    if (inWord) words.push_back(std::move(word));

    std::vector<std::string> command;
    for (const auto& each : words) {
        // A field code standing alone may stand for nothing; inside a word it is replaced in place.
        if (each == "%i" || each == "%c" || each == "%k") continue;
        std::string expanded;
        for (size_t i = 0; i < each.size(); ++i) {
            if (each[i] != '%' || i + 1 == each.size()) {
                expanded.push_back(each[i]);
                continue;
            }
            switch (each[++i]) {
            case '%': expanded.push_back('%'); break;
            case 'f': case 'F': expanded += folder; break;
            case 'u': case 'U': expanded += url; break;
            default: break; // deprecated and unknown codes are dropped
            }
        }
        command.push_back(std::move(expanded));
    }
    return command;
}

} // namespace ormivale
