#include "AppFeature/Services/FolderOpener.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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

// Desktop entries and mimeapps.list files hold a few kilobytes; the translations of the largest
// make tens.
constexpr off_t keyFileBound = 1 << 20;

// The bytes of a regular file of at most `keyFileBound` bytes. Nothing else is read, and a FIFO
// or a device is never opened: opening one may wait for a writer that never comes, or act.
std::optional<std::string> smallFileContents(const std::string& path) {
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > keyFileBound)
        return std::nullopt;
    // Without waiting, should a FIFO have taken the file's place since: what was opened is
    // checked again.
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) return std::nullopt;
    std::optional<std::string> contents;
    if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= keyFileBound) {
        contents.emplace();
        char buffer[16384];
        for (;;) {
            const ssize_t count = ::read(file, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0 || off_t(contents->size()) + count > keyFileBound) contents.reset();
            if (count <= 0 || !contents) break;
            contents->append(buffer, size_t(count));
        }
    }
    ::close(file);
    return contents;
}

std::optional<KeyFile> readKeyFile(const std::string& path) {
    const auto contents = smallFileContents(path);
    if (!contents) return std::nullopt;
    KeyFile groups;
    std::string group;
    for (const auto& each : splitOn(*contents, '\n')) {
        std::string_view line = each;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            group = close == std::string_view::npos ? std::string() : std::string(line.substr(1, close - 1));
            continue;
        }
        const auto equals = line.find('=');
        if (group.empty() || equals == std::string_view::npos) continue;
        std::string key(line.substr(0, equals));
        while (!key.empty() && key.back() == ' ') key.pop_back();
        if (key.find('[') != std::string::npos) continue;
        size_t valueStart = equals + 1;
        while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
        groups[group].emplace(std::move(key), unescapedValue(line.substr(valueStart)));
    }
    return groups;
}

std::string valueOf(const KeyFile& file, const std::string& group, const std::string& key) {
    const auto found = file.find(group);
    if (found == file.end()) return {};
    const auto value = found->second.find(key);
    return value == found->second.end() ? std::string() : value->second;
}

// Where the program of an Exec or TryExec line is: as written when it holds a slash, else in the
// first of the folders that has it; none when it is not there or cannot be run.
std::optional<std::string> installedProgram(const std::string& program, const std::vector<std::string>& folders) {
    if (program.empty()) return std::nullopt;
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0 ? std::optional(program) : std::nullopt;
    for (const auto& folder : folders)
        if (std::string path = folder + "/" + program; ::access(path.c_str(), X_OK) == 0) return path;
    return std::nullopt;
}

bool isSameFile(const std::string& one, const std::string& other) {
    struct stat first{}, second{};
    return !one.empty() && !other.empty() && ::stat(one.c_str(), &first) == 0 && ::stat(other.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Where the program stands in a command: first, or past an `env` that sets or unsets variables.
size_t programIndex(const std::vector<std::string>& words) {
    if (words.empty() || fs::path(words.front()).filename() != "env") return 0;
    size_t at = 1;
    while (at < words.size()) {
        const std::string& word = words[at];
        const bool setsVariable = !word.starts_with("-") && word.find('=') != std::string::npos && word.front() != '=';
        if (word == "--") return at + 1;
        if (word == "-u" || word == "--unset") at += 2;
        else if (setsVariable || word == "-i" || word == "--ignore-environment" || word == "-" ||
                 word.starts_with("--unset=") || (word.starts_with("-u") && word.size() > 2))
            ++at;
        else break;
    }
    return at;
}

// Whether an application id ("org.example.Ormivale") or entry id ("ormivale.desktop") is
// Ormivale's: its last dotted part says so.
bool isOrmivaleID(std::string_view id) {
    if (id.ends_with(".desktop")) id.remove_suffix(std::string_view(".desktop").size());
    const auto dot = id.rfind('.');
    return lowercased(std::string(dot == std::string_view::npos ? id : id.substr(dot + 1))) == "ormivale";
}

// Programs that run whatever they are given, or whatever the desktop opens folders with, which
// may be Ormivale: the shells, and the desktops' generic openers.
bool runsAnything(const std::string& name) {
    static const std::set<std::string, std::less<>> programs = {
        "sh",      "bash", "dash",      "zsh",      "ksh",      "mksh",     "fish",     "csh",
        "tcsh",    "xdg-open", "gio",   "gvfs-open", "exo-open", "kde-open", "kde-open5"};
    return programs.contains(name);
}

// Whether starting the entry could start Ormivale: its id is Ormivale's, its program is named
// "ormivale" or is the running one, it runs Ormivale's Flatpak, or it runs anything.
bool couldStartOrmivale(const FolderOpener::Entry& entry, const FolderOpener::Places& places) {
    if (isOrmivaleID(entry.id)) return true;
    const auto words = FolderOpener::commandLine(entry, "", "");
    const size_t at = programIndex(words);
    if (at >= words.size()) return false;
    const std::string name = fs::path(words[at]).filename();
    if (name == "ormivale" || runsAnything(name)) return true;
    if (const auto program = installedProgram(words[at], places.programFolders);
        program && isSameFile(*program, places.ownProgram))
        return true;
    if (name == "flatpak" && at + 1 < words.size() && words[at + 1] == "run") {
        // The application's id is the first word after `run` that is no option.
        const auto id = std::find_if(words.begin() + std::ptrdiff_t(at + 2), words.end(),
                                     [](const std::string& word) { return !word.starts_with("-"); });
        return id != words.end() && isOrmivaleID(*id);
    }
    return false;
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

// Starts `program` with the command's words as its arguments, as a program of its own: in a
// session of its own, with the default signal dispositions and its input from /dev/null. A thread
// of its own waits for it to end, so that it leaves no zombie and no one else waits. 0, or why it
// did not start (it could not be run: gone, not executable, or its interpreter missing).
int startOnItsOwn(const std::string& program, std::vector<std::string> command) {
    std::vector<char*> arguments;
    for (auto& word : command) arguments.push_back(word.data());
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&defaults, signal);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    // A program that could not be run is this call's error: the child's exec failing is reported.
    const int error = ::posix_spawn(&child, program.c_str(), &actions, &attributes, arguments.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return error;
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return 0;
}

std::string nameOf(const FolderOpener::Entry& entry) { return entry.name.empty() ? entry.id : entry.name; }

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
    Places places = from(UserFolders::live(), environment);
    places.ownProgram = "/proc/self/exe";
    return places;
}

std::optional<FolderOpener::Entry> FolderOpener::folderHandler(const Places& places) {
    const std::string type = "inode/directory";
    const auto paths = entryPaths(places.applicationFolders);

    struct ReadEntry {
        std::optional<Entry> entry; // none when it cannot be started here
        bool listsType = false;
    };
    std::map<std::string, std::optional<ReadEntry>> readEntries; // none: missing or unreadable
    const auto read = [&](const std::string& id) -> const std::optional<ReadEntry>& {
        auto [found, isNew] = readEntries.try_emplace(id);
        if (!isNew) return found->second;
        const auto path = paths.find(id);
        if (path == paths.end()) return found->second;
        const auto file = readKeyFile(path->second);
        if (!file) return found->second;
        const std::string group = "Desktop Entry";
        ReadEntry& readEntry = found->second.emplace();
        readEntry.listsType = std::ranges::count(splitOn(valueOf(*file, group, "MimeType"), ';'), type) > 0;
        const std::string tryExec = valueOf(*file, group, "TryExec");
        if (valueOf(*file, group, "Type") != "Application" || valueOf(*file, group, "Hidden") == "true" ||
            (!tryExec.empty() && !installedProgram(tryExec, places.programFolders)))
            return found->second;
        Entry entry{id, path->second, valueOf(*file, group, "Exec"), valueOf(*file, group, "Name"),
                    valueOf(*file, group, "Terminal") == "true"};
        const auto command = commandLine(entry, "", "");
        const size_t program = programIndex(command);
        if (program < command.size() && installedProgram(command[program], places.programFolders))
            readEntry.entry = std::move(entry);
        return found->second;
    };
    // The entry when it opens folders here; `chosen` when the user's lists name it.
    const auto opening = [&](const std::string& id, bool chosen) -> std::optional<Entry> {
        const auto& found = read(id);
        if (!found || !found->entry || (found->entry->terminal && !chosen) ||
            couldStartOrmivale(*found->entry, places))
            return std::nullopt;
        return found->entry;
    };

    std::vector<std::string> folders = places.configFolders;
    folders.insert(folders.end(), places.applicationFolders.begin(), places.applicationFolders.end());
    for (const auto& folder : folders)
        for (const auto& list : listFiles(folder, places.desktops))
            if (const auto file = readKeyFile(list))
                for (const auto& id : splitOn(valueOf(*file, "Default Applications", type), ';'))
                    if (auto entry = opening(id, true)) return entry;

    std::set<std::string> removed;
    for (const auto& folder : folders) {
        for (const auto& list : listFiles(folder, places.desktops)) {
            const auto file = readKeyFile(list);
            if (!file) continue;
            for (const auto& id : splitOn(valueOf(*file, "Added Associations", type), ';'))
                if (!removed.contains(id))
                    if (auto entry = opening(id, true)) return entry;
            for (auto& id : splitOn(valueOf(*file, "Removed Associations", type), ';')) removed.insert(std::move(id));
        }
        if (std::ranges::find(places.applicationFolders, folder) == places.applicationFolders.end()) continue;
        // The entries of this folder that name the type, by id for a steady order.
        for (const auto& [id, path] : paths) {
            if (!path.starts_with(folder + "/") || removed.contains(id)) continue;
            if (const auto& found = read(id); !found || !found->listsType) continue;
            if (auto entry = opening(id, false)) return entry;
        }
    }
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
        // A field code standing alone that stands for nothing here (%i, %c, %k and the deprecated
        // ones) is no argument; inside a word it is replaced in place.
        if (each.size() == 2 && each[0] == '%' && std::string_view("fFuU%").find(each[1]) == std::string_view::npos)
            continue;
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

Expected<std::vector<std::string>, FolderOpener::Failure> FolderOpener::startingCommand(const Entry& entry,
                                                                                       const Places& places,
                                                                                       const std::string& folder,
                                                                                       const std::string& url) {
    auto command = commandLine(entry, folder, url);
    if (command.empty()) return Unexpected{Failure{}};
    if (!entry.terminal) return command;
    // The system's choice of terminal emulator; its -e takes the rest as the command and its
    // arguments, with no shell between.
    const std::string terminal = "x-terminal-emulator";
    if (!installedProgram(terminal, places.programFolders))
        return Unexpected{Failure{Failure::Reason::needsTerminal, nameOf(entry)}};
    command.insert(command.begin(), {terminal, "-e"});
    return command;
}

Expected<Done, FolderOpener::Failure> FolderOpener::open(const Places& places, const std::string& folder,
                                                         const std::string& url, const std::stop_token& stop) {
    const auto handler = folderHandler(places);
    if (!handler) return Unexpected{Failure{}};
    auto command = startingCommand(*handler, places, folder, url);
    if (!command) return Unexpected{command.error()};
    if (stop.stop_requested()) return Unexpected{Failure{}};
    const auto program = installedProgram(command->front(), places.programFolders);
    if (!program || startOnItsOwn(*program, std::move(*command)) != 0)
        return Unexpected{Failure{Failure::Reason::didNotStart, nameOf(*handler)}};
    return Done{};
}

} // namespace ormivale
