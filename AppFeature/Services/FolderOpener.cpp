#include "AppFeature/Services/FolderOpener.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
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
// string escapes (\s, \n, \t, \r, \\) decoded. Localised keys keep their locale: "Name[de]".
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

// All the bytes of a regular file of at most `bound` bytes, or (not `whole`) the first `bound`
// bytes of any regular file. Nothing else is read, and a FIFO or a device is never opened:
// opening one may wait for a writer that never comes, or act.
std::optional<std::string> regularFileBytes(const std::string& path, off_t bound, bool whole) {
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || (whole && status.st_size > bound))
        return std::nullopt;
    // Without waiting, should a FIFO have taken the file's place since: what was opened is
    // checked again.
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) return std::nullopt;
    std::optional<std::string> contents;
    if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && (!whole || status.st_size <= bound)) {
        contents.emplace();
        char buffer[16384];
        for (;;) {
            const ssize_t count = ::read(file, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0 || (whole && off_t(contents->size()) + count > bound)) contents.reset();
            if (count <= 0 || !contents) break;
            contents->append(buffer, size_t(std::min<off_t>(count, bound - off_t(contents->size()))));
            if (!whole && off_t(contents->size()) >= bound) break;
        }
    }
    ::close(file);
    return contents;
}

std::optional<KeyFile> readKeyFile(const std::string& path) {
    const auto contents = regularFileBytes(path, keyFileBound, true);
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

// The value of a localised key in the language of `locale` ("de_AT.UTF-8@euro"): of
// Name[de_AT@euro], Name[de_AT], Name[de@euro], Name[de] and Name, the first there is. The
// encoding plays no part.
std::string localisedValueOf(const KeyFile& file, const std::string& group, const std::string& key,
                             const std::string& locale) {
    std::string language = locale, country, modifier;
    if (const auto at = language.find('@'); at != std::string::npos) {
        modifier = language.substr(at);
        language.erase(at);
    }
    if (const auto dot = language.find('.'); dot != std::string::npos) language.erase(dot);
    if (const auto underscore = language.find('_'); underscore != std::string::npos) {
        country = language.substr(underscore);
        language.erase(underscore);
    }
    std::vector<std::string> suffixes;
    if (!language.empty() && language != "C" && language != "POSIX") {
        if (!country.empty() && !modifier.empty()) suffixes.push_back(language + country + modifier);
        if (!country.empty()) suffixes.push_back(language + country);
        if (!modifier.empty()) suffixes.push_back(language + modifier);
        suffixes.push_back(language);
    }
    if (const auto found = file.find(group); found != file.end())
        for (const auto& suffix : suffixes)
            if (const auto value = found->second.find(key + "[" + suffix + "]"); value != found->second.end())
                return value->second;
    return valueOf(file, group, key);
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

// How a program that starts another takes its own options before that program's name: the short
// options and long ones that take a value (in the next word, or the rest of the word), and what
// stands between its options and the program.
struct LaunchWrapper {
    std::string_view valueShortOptions;
    std::set<std::string_view, std::less<>> valueLongOptions;
    enum class Operand { none, assignments, optionalPriority, mask } operand = Operand::none;
};

const LaunchWrapper* launchWrapperNamed(std::string_view name) {
    using Operand = LaunchWrapper::Operand;
    static const std::map<std::string_view, LaunchWrapper, std::less<>> wrappers = {
        {"env", {"uCS", {"--unset", "--chdir", "--split-string"}, Operand::assignments}},
        {"nice", {"n", {"--adjustment"}, Operand::none}},
        {"ionice", {"cnpPu", {"--class", "--classdata", "--pid", "--pgid", "--uid"}, Operand::none}},
        {"chrt", {"TPD", {"--sched-runtime", "--sched-period", "--sched-deadline"}, Operand::optionalPriority}},
        {"taskset", {"", {}, Operand::mask}},
        {"systemd-run",
         {"puEHM",
          {"--property", "--unit", "--description", "--slice", "--setenv", "--working-directory", "--uid", "--gid",
           "--nice", "--host", "--machine", "--service-type", "--on-active", "--on-boot", "--on-startup",
           "--on-unit-active", "--on-unit-inactive", "--on-calendar", "--timer-property", "--path-property",
           "--socket-property", "--job-mode", "--capsule"},
          Operand::none}},
    };
    const auto found = wrappers.find(name);
    return found == wrappers.end() ? nullptr : &found->second;
}

// The command a command line runs in the end: its words from the program on, past any launch
// wrappers and their options (`nice -n 5 env A=1 ormivale %U` runs `ormivale %U`). `env -S`
// splits its string into words, as env does.
std::vector<std::string> launchedCommand(std::vector<std::string> words) {
    size_t at = 0;
    // Each wrapper consumes at least its own name, so this ends.
    while (at < words.size()) {
        const LaunchWrapper* wrapper = launchWrapperNamed(fs::path(words[at]).filename().native());
        if (!wrapper) break;
        const bool isEnv = wrapper->operand == LaunchWrapper::Operand::assignments;
        ++at;
        bool optionsEnded = false;
        while (at < words.size() && !optionsEnded) {
            const std::string word = words[at];
            if (word == "--") {
                ++at;
                optionsEnded = true;
            } else if (word.starts_with("--")) {
                const auto equals = word.find('=');
                const std::string_view name = std::string_view(word).substr(0, equals);
                const bool takesNext = equals == std::string::npos && wrapper->valueLongOptions.contains(name);
                std::optional<std::string> split;
                if (isEnv && name == "--split-string")
                    split = equals != std::string::npos ? word.substr(equals + 1)
                                                        : (at + 1 < words.size() ? words[at + 1] : std::string());
                const size_t used = takesNext ? 2 : 1;
                words.erase(words.begin() + std::ptrdiff_t(at), words.begin() + std::ptrdiff_t(std::min(at + used, words.size())));
                if (split) {
                    const auto parts = splitOn(*split, ' ');
                    words.insert(words.begin() + std::ptrdiff_t(at), parts.begin(), parts.end());
                }
            } else if (word.size() > 1 && word.front() == '-') {
                // A cluster of short options; one that takes a value takes the rest of the word, or
                // the next word.
                size_t used = 1;
                std::optional<std::string> split;
                for (size_t letter = 1; letter < word.size(); ++letter) {
                    if (wrapper->valueShortOptions.find(word[letter]) == std::string_view::npos) continue;
                    std::string value = word.substr(letter + 1);
                    if (value.empty()) {
                        used = 2;
                        if (at + 1 < words.size()) value = words[at + 1];
                    }
                    if (isEnv && word[letter] == 'S') split = value;
                    break;
                }
                words.erase(words.begin() + std::ptrdiff_t(at), words.begin() + std::ptrdiff_t(std::min(at + used, words.size())));
                if (split) {
                    const auto parts = splitOn(*split, ' ');
                    words.insert(words.begin() + std::ptrdiff_t(at), parts.begin(), parts.end());
                }
            } else if (isEnv && word == "-") {
                ++at;
            } else {
                optionsEnded = true;
            }
        }
        using Operand = LaunchWrapper::Operand;
        switch (wrapper->operand) {
        case Operand::none: break;
        case Operand::assignments:
            while (at < words.size() && words[at].find('=') != std::string::npos && words[at].front() != '=') ++at;
            break;
        case Operand::optionalPriority:
            if (at < words.size() && !words[at].empty() &&
                std::ranges::all_of(words[at], [](unsigned char c) { return std::isdigit(c); }))
                ++at;
            break;
        case Operand::mask:
            if (at < words.size()) ++at;
            break;
        }
    }
    words.erase(words.begin(), words.begin() + std::ptrdiff_t(std::min(at, words.size())));
    return words;
}

// Whether an application id ("org.example.Ormivale") or entry id ("ormivale.desktop") is
// Ormivale's: its last dotted part says so.
bool isOrmivaleID(std::string_view id) {
    if (id.ends_with(".desktop")) id.remove_suffix(std::string_view(".desktop").size());
    const auto dot = id.rfind('.');
    return lowercased(std::string(dot == std::string_view::npos ? id : id.substr(dot + 1))) == "ormivale";
}

bool isShell(std::string_view name) {
    static const std::set<std::string_view, std::less<>> shells = {"sh",   "bash", "dash", "zsh", "ksh",
                                                                    "mksh", "fish", "csh",  "tcsh"};
    return shells.contains(name);
}

// The desktops' generic openers: they start whatever the desktop opens the item with, which may be
// Ormivale.
bool isGenericOpener(std::string_view name) {
    static const std::set<std::string_view, std::less<>> openers = {
        "xdg-open",  "gio",       "gvfs-open", "exo-open",  "kde-open", "kde-open5",  "kde-open6",
        "kioclient", "kioclient5", "kioclient6", "gtk-launch", "mimeopen"};
    return openers.contains(name);
}

// Whether `word`, a program as a command or a script names it, is Ormivale or starts whatever
// opens folders: named "ormivale", the running program's file under any name (as written, or found
// in the program folders), Ormivale's application id (as Flatpak runs it), or a generic opener.
bool wordStartsOrmivale(const std::string& word, const FolderOpener::Places& places) {
    if (word.empty()) return false;
    const std::string name = fs::path(word).filename();
    if (name == "ormivale" || isGenericOpener(name)) return true;
    // An application id has at least three dotted parts; a saved scan ("Disk.ormivale") has two.
    if (word.find('/') == std::string::npos && std::ranges::count(word, '.') >= 2 && isOrmivaleID(word)) return true;
    if (word.front() == '-') return false;
    const auto program = installedProgram(word, places.programFolders);
    return program && isSameFile(*program, places.ownProgram);
}

// Shell scripts are a few lines; what a script does past its first 64 KiB is not looked for.
constexpr off_t scriptBound = 64 << 10;

// Whether the text of a shell script names a program that is or starts Ormivale, anywhere outside
// its comments: as a command, through a variable or inside a nested script alike.
bool scriptStartsOrmivale(std::string_view script, const FolderOpener::Places& places) {
    std::set<std::string> words;
    std::string word;
    bool inComment = false;
    const auto endWord = [&] {
        if (!word.empty()) words.insert(std::move(word));
        word.clear();
    };
    for (const char c : script) {
        if (inComment) {
            inComment = c != '\n';
            continue;
        }
        if (c == '#' && word.empty()) {
            inComment = true;
        } else if (std::string_view(" \t\n\r'\"`;&|()<>${}=\\!*?[]~,").find(c) != std::string_view::npos) {
            endWord();
        } else {
            word.push_back(c);
        }
    }
    endWord();
    return std::ranges::any_of(words, [&](const std::string& each) { return wordStartsOrmivale(each, places); });
}

// Whether the script a shell runs starts Ormivale: the string of -c, with the words after it (its
// $0 and arguments), or else the script file it is given. A shell reading its input, which is
// /dev/null, runs nothing.
bool shellStartsOrmivale(const std::vector<std::string>& command, const FolderOpener::Places& places) {
    bool commandString = false;
    size_t at = 1;
    for (; at < command.size(); ++at) {
        const std::string& word = command[at];
        if (word == "--" || word == "-") {
            ++at;
            break;
        }
        if (word.size() < 2 || (word.front() != '-' && word.front() != '+')) break;
        if (word == "--command") commandString = true;
        if (word.starts_with("--command=")) return scriptStartsOrmivale(word.substr(10), places);
        if (word == "--rcfile" || word == "--init-file") ++at;
        if (word.starts_with("--")) continue; // --login, --norc
        if (word.find('c') != std::string::npos) commandString = true;
        // -o and -O take the option they set in the next word.
        if (word.back() == 'o' || word.back() == 'O') ++at;
    }
    if (at >= command.size()) return false;
    if (!commandString) {
        const auto script = regularFileBytes(command[at], scriptBound, false);
        return script && scriptStartsOrmivale(*script, places);
    }
    return scriptStartsOrmivale(command[at], places) ||
           std::any_of(command.begin() + std::ptrdiff_t(at) + 1, command.end(),
                       [&](const std::string& word) { return wordStartsOrmivale(word, places); });
}

// Whether starting the entry could start Ormivale: its id is Ormivale's, or what it runs in the
// end (past any launch wrappers) is Ormivale, its Flatpak, a generic opener, or a shell or a
// script that starts one of these.
bool couldStartOrmivale(const FolderOpener::Entry& entry, const FolderOpener::Places& places) {
    if (isOrmivaleID(entry.id)) return true;
    const auto command = launchedCommand(FolderOpener::commandLine(entry, "", ""));
    if (command.empty()) return false;
    const std::string name = fs::path(command.front()).filename();
    if (wordStartsOrmivale(command.front(), places)) return true;
    if (name == "flatpak" && command.size() > 1 && command[1] == "run") {
        // The application's id is the first word after `run` that is no option.
        const auto id = std::find_if(command.begin() + 2, command.end(),
                                     [](const std::string& word) { return !word.starts_with("-"); });
        return id != command.end() && isOrmivaleID(*id);
    }
    if (isShell(name)) return shellStartsOrmivale(command, places);
    // A program that is a script: a wrapper that may run Ormivale.
    const auto program = installedProgram(command.front(), places.programFolders);
    const auto script = program ? regularFileBytes(*program, scriptBound, false) : std::nullopt;
    return script && script->starts_with("#!") && scriptStartsOrmivale(*script, places);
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
    // As setlocale(LC_MESSAGES, "") would pick it.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (places.messagesLocale = variable(name); !places.messagesLocale.empty()) break;
    return places;
}

FolderOpener::Places FolderOpener::Places::current() {
    std::map<std::string, std::string> environment;
    for (const char* name : {"XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP", "PATH", "LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name)) environment.emplace(name, value);
    Places places = from(UserFolders::live(), environment);
    places.ownProgram = "/proc/self/exe";
    return places;
}

Expected<FolderOpener::Entry, FolderOpener::Failure> FolderOpener::folderHandler(const Places& places) {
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
        Entry entry{id,
                    path->second,
                    valueOf(*file, group, "Exec"),
                    localisedValueOf(*file, group, "Name", places.messagesLocale),
                    valueOf(*file, group, "Terminal") == "true",
                    localisedValueOf(*file, group, "Icon", places.messagesLocale)};
        // Both the first program and the one it launches in the end must be there to run.
        const auto command = commandLine(entry, "", "");
        const auto launched = launchedCommand(command);
        if (!command.empty() && installedProgram(command.front(), places.programFolders) && !launched.empty() &&
            installedProgram(launched.front(), places.programFolders))
            readEntry.entry = std::move(entry);
        return found->second;
    };
    // What the alert says when no other application opens folders: whether Ormivale's entry, or
    // another that starts Ormivale, was passed over, and the first that the user chose.
    bool passedOverOrmivale = false;
    std::optional<std::string> passedOverChoice;
    // The entry when it opens folders here; `chosen` when the user's lists name it.
    const auto opening = [&](const std::string& id, bool chosen) -> std::optional<Entry> {
        const auto& found = read(id);
        if (!found || !found->entry || (found->entry->terminal && !chosen)) return std::nullopt;
        if (couldStartOrmivale(*found->entry, places)) {
            passedOverOrmivale = true;
            if (chosen && !passedOverChoice && !isOrmivaleID(id)) passedOverChoice = nameOf(*found->entry);
            return std::nullopt;
        }
        return found->entry;
    };

    std::vector<std::string> folders = places.configFolders;
    folders.insert(folders.end(), places.applicationFolders.begin(), places.applicationFolders.end());
    for (const auto& folder : folders)
        for (const auto& list : listFiles(folder, places.desktops))
            if (const auto file = readKeyFile(list))
                for (const auto& id : splitOn(valueOf(*file, "Default Applications", type), ';'))
                    if (auto entry = opening(id, true)) return std::move(*entry);

    std::set<std::string> removed;
    for (const auto& folder : folders) {
        for (const auto& list : listFiles(folder, places.desktops)) {
            const auto file = readKeyFile(list);
            if (!file) continue;
            for (const auto& id : splitOn(valueOf(*file, "Added Associations", type), ';'))
                if (!removed.contains(id))
                    if (auto entry = opening(id, true)) return std::move(*entry);
            for (auto& id : splitOn(valueOf(*file, "Removed Associations", type), ';')) removed.insert(std::move(id));
        }
        if (std::ranges::find(places.applicationFolders, folder) == places.applicationFolders.end()) continue;
        // The entries of this folder that name the type, by id for a steady order.
        for (const auto& [id, path] : paths) {
            if (!path.starts_with(folder + "/") || removed.contains(id)) continue;
            if (const auto& found = read(id); !found || !found->listsType) continue;
            if (auto entry = opening(id, false)) return std::move(*entry);
        }
    }
    if (passedOverChoice) return Unexpected{Failure{Failure::Reason::choiceStartsOrmivale, *passedOverChoice}};
    return Unexpected{Failure{passedOverOrmivale ? Failure::Reason::noApplication : Failure::Reason::nothingOpensFolders, {}}};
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
        // A field code standing alone may stand for no argument, or two: %i is "--icon" and the
        // icon, when there is one; %k is the entry's file, when it has one; the deprecated codes
        // stand for nothing. Inside a word a code is replaced in place, and %i by nothing.
        if (each == "%i") {
            if (!entry.icon.empty()) command.insert(command.end(), {"--icon", entry.icon});
            continue;
        }
        if ((each == "%k" && entry.path.empty()) ||
            (each.size() == 2 && each[0] == '%' && std::string_view("fFuUck%").find(each[1]) == std::string_view::npos))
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
            case 'c': expanded += entry.name; break;
            case 'k': expanded += entry.path; break;
            default: break; // %i, the deprecated and unknown codes are dropped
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
    if (!handler) return Unexpected{handler.error()};
    auto command = startingCommand(*handler, places, folder, url);
    if (!command) return Unexpected{command.error()};
    if (stop.stop_requested()) return Unexpected{Failure{}};
    const auto program = installedProgram(command->front(), places.programFolders);
    if (!program || startOnItsOwn(*program, std::move(*command)) != 0)
        return Unexpected{Failure{Failure::Reason::didNotStart, nameOf(*handler)}};
    return Done{};
}

} // namespace ormivale
