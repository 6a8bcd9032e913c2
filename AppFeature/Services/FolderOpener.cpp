#include "AppFeature/Services/FolderOpener.hpp"

#include "AppFeature/Services/DesktopEntryFile.hpp"
#include "AppFeature/Services/ProgramStart.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>
#include <sys/stat.h>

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

// How a program known to start another takes its own options before that program's name: the
// short options and long ones that take a value (in the next word, or the rest of the word), and
// what stands between its options and the program. The table only makes the reading exact for
// these; a program it does not name is read by the general rule of `commandPositions`.
struct LaunchWrapper {
    std::string_view valueShortOptions;
    std::set<std::string_view, std::less<>> valueLongOptions;
    // What stands before the program: nothing, env's assignments, chrt's priority, or one word
    // (taskset's mask, timeout's duration).
    enum class Operand { none, assignments, optionalPriority, oneWord } operand = Operand::none;
};

const LaunchWrapper* launchWrapperNamed(std::string_view name) {
    using Operand = LaunchWrapper::Operand;
    static const std::map<std::string_view, LaunchWrapper, std::less<>> wrappers = {
        {"env", {"uCS", {"--unset", "--chdir", "--split-string"}, Operand::assignments}},
        {"nice", {"n", {"--adjustment"}, Operand::none}},
        {"exec", {"a", {}, Operand::none}}, // the shell's, in scripts
        {"ionice", {"cnpPu", {"--class", "--classdata", "--pid", "--pgid", "--uid"}, Operand::none}},
        {"chrt", {"TPD", {"--sched-runtime", "--sched-period", "--sched-deadline"}, Operand::optionalPriority}},
        {"taskset", {"", {}, Operand::oneWord}},
        {"setsid", {"", {}, Operand::none}},
        {"nohup", {"", {}, Operand::none}},
        {"stdbuf", {"ioe", {"--input", "--output", "--error"}, Operand::none}},
        {"timeout", {"ks", {"--kill-after", "--signal"}, Operand::oneWord}},
        {"dbus-run-session", {"", {"--config-file", "--dbus-daemon"}, Operand::none}},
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
        case Operand::oneWord:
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

std::string programName(const std::string& word) { return fs::path(word).filename(); }

bool isOption(const std::string& word) { return word.size() > 1 && word.front() == '-'; }

// Whether the file at `path` is the program at `program`: the same file under any name, or a
// copy of it (the same bytes).
bool isSameProgramFile(const std::string& path, const std::string& program) {
    struct stat first{}, second{};
    if (path.empty() || program.empty() || ::stat(path.c_str(), &first) != 0 || ::stat(program.c_str(), &second) != 0 ||
        !S_ISREG(first.st_mode) || !S_ISREG(second.st_mode))
        return false;
    if (first.st_dev == second.st_dev && first.st_ino == second.st_ino) return true;
    if (first.st_size != second.st_size) return false;
    std::ifstream one(path, std::ios::binary), other(program, std::ios::binary);
    char oneBuffer[16384], otherBuffer[16384];
    while (one && other) {
        one.read(oneBuffer, sizeof oneBuffer);
        other.read(otherBuffer, sizeof otherBuffer);
        if (one.gcount() != other.gcount() || std::memcmp(oneBuffer, otherBuffer, size_t(one.gcount())) != 0)
            return false;
    }
    return one.eof() && other.eof();
}

// Scripts that start scripts are followed this deep; a chain any longer, or one that loops, is
// taken to start Ormivale, since where it ends is not known.
constexpr int scriptDepthBound = 8;

// Shell scripts are a few lines; what a script does past its first 64 KiB is not looked for.
constexpr off_t scriptBound = 64 << 10;

// What is known while one command line is searched for Ormivale.
struct OrmivaleSearch {
    explicit OrmivaleSearch(const FolderOpener::Places& places) : places(places) {}
    const FolderOpener::Places& places;
    // The `ormivale` a command of that name starts: a copy of it under any name is Ormivale too.
    std::optional<std::string> installedOrmivale = ProgramStart::installed("ormivale", places.programFolders);
    int depth = 0; // of the script being read; the command line's own words are at 0
    // Scripts read already and found not to start Ormivale, and those being read: a script that
    // runs one of these (itself, say) starts nothing the first reading does not look at.
    std::set<std::string> readScripts;
};

// Whether `word` is Ormivale: Ormivale's application id (as Flatpak runs it), or a program that
// is the running program or the installed `ormivale`, by its file or a copy of its bytes, under
// any name. `named`, for a word that surely is the program a command runs (not one of its
// arguments, as in `thunar /srv/ormivale`): a program named "ormivale" is Ormivale too.
bool isOrmivaleProgram(const std::string& word, OrmivaleSearch& search, bool named) {
    if (word.empty()) return false;
    // An application id has at least three dotted parts; a saved scan ("Disk.ormivale") has two.
    if (word.find('/') == std::string::npos && std::ranges::count(word, '.') >= 2 && isOrmivaleID(word)) return true;
    if (word.front() == '-') return false;
    if (named && programName(word) == "ormivale") return true;
    const auto program = ProgramStart::installed(word, search.places.programFolders);
    return program && (isSameProgramFile(*program, search.places.ownProgram) ||
                       (search.installedOrmivale && isSameProgramFile(*program, *search.installedOrmivale)));
}

// The words of a command that may be programs it starts: its first, and every later one that is
// neither an option nor an option's value, so that a program started through any other
// (`setsid`, `timeout 8h`, `dbus-run-session --`) is found without a list of them. A program of
// the launch wrappers' table takes values as the table says; any other is taken to give a long
// option without "=", and a short option of one letter, the next word as its value (`files
// --open-with xdg-open`, `files -o xdg-open`), and a cluster of short ones none.
std::vector<size_t> commandPositions(const std::vector<std::string>& words) {
    std::vector<size_t> positions;
    const LaunchWrapper* owner = nullptr;
    for (size_t at = 0; at < words.size(); ++at) {
        const std::string& word = words[at];
        if (word == "--") continue;
        if (!isOption(word) || positions.empty()) {
            positions.push_back(at);
            owner = launchWrapperNamed(programName(word));
            continue;
        }
        bool takesNext = false;
        if (word.starts_with("--")) {
            takesNext = word.find('=') == std::string::npos && (!owner || owner->valueLongOptions.contains(word));
        } else if (owner) {
            // A short option that takes a value takes the rest of its word, or the next word.
            const auto letter = word.find_first_of(owner->valueShortOptions, 1);
            takesNext = letter == word.size() - 1;
        } else {
            takesNext = word.size() == 2;
        }
        if (takesNext) ++at;
    }
    return positions;
}

bool commandStartsOrmivale(const std::vector<std::string>& words, OrmivaleSearch& search);

// Whether a word of a script names Ormivale, as a command or a variable's value would: named
// "ormivale", unless it is the path of something there that can't be run (an argument, as in
// `thunar /srv/ormivale`), or Ormivale by `isOrmivaleProgram`.
bool scriptWordIsOrmivale(const std::string& word, OrmivaleSearch& search) {
    if (programName(word) == "ormivale") {
        struct stat status{};
        return word.find('/') == std::string::npos || ::stat(word.c_str(), &status) != 0 ||
               (S_ISREG(status.st_mode) && ::access(word.c_str(), X_OK) == 0);
    }
    return isOrmivaleProgram(word, search, false);
}

// Whether the text of a shell script starts Ormivale: a word anywhere outside its comments names
// Ormivale (as a command, through a variable or inside a nested script alike), or one of its
// commands does, by `commandStartsOrmivale`.
bool scriptStartsOrmivale(std::string_view script, OrmivaleSearch& search) {
    std::set<std::string> words;
    // The commands, each its words, cut at the shell's separators; quotes cut words too, so that
    // the words of a nested script are found.
    std::vector<std::vector<std::string>> commands(1);
    std::string word, commandWord;
    bool inComment = false;
    const auto endWord = [&] {
        if (!word.empty()) words.insert(std::move(word));
        word.clear();
    };
    const auto endCommandWord = [&] {
        if (!commandWord.empty()) commands.back().push_back(std::move(commandWord));
        commandWord.clear();
    };
    for (const char c : script) {
        if (inComment) {
            inComment = c != '\n';
            if (!inComment) commands.emplace_back();
            continue;
        }
        if (c == '#' && word.empty() && commandWord.empty()) {
            inComment = true;
            continue;
        }
        if (std::string_view(" \t\n\r'\"`;&|()<>${}=\\!*?[]~,").find(c) != std::string_view::npos) endWord();
        else word.push_back(c);
        if (std::string_view("\n;&|(){}`").find(c) != std::string_view::npos) {
            endCommandWord();
            commands.emplace_back();
        } else if (std::string_view(" \t\r'\"\\").find(c) != std::string_view::npos) {
            endCommandWord();
        } else {
            commandWord.push_back(c);
        }
    }
    endWord();
    endCommandWord();
    if (std::ranges::any_of(words, [&](const std::string& each) { return scriptWordIsOrmivale(each, search); }))
        return true;
    return std::ranges::any_of(commands, [&](const std::vector<std::string>& command) {
        return !command.empty() &&
               (commandStartsOrmivale(command, search) || commandStartsOrmivale(launchedCommand(command), search));
    });
}

// Whether the script file at `path` starts Ormivale, read one level deeper than the one naming
// it; beyond the bound it is taken to.
bool scriptFileStartsOrmivale(const std::string& path, OrmivaleSearch& search) {
    if (search.readScripts.contains(path)) return false;
    const auto script = DesktopEntryFile::regularFileBytes(path, scriptBound, false);
    if (!script) return false;
    if (search.depth >= scriptDepthBound) return true;
    search.readScripts.insert(path);
    ++search.depth;
    const bool starts = scriptStartsOrmivale(*script, search);
    --search.depth;
    return starts;
}

// Whether the script a shell runs starts Ormivale: the string of -c, with the words after it (its
// $0 and arguments), or else the script file it is given. A shell reading its input, which is
// /dev/null, runs nothing.
bool shellStartsOrmivale(const std::vector<std::string>& command, OrmivaleSearch& search) {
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
        if (word.starts_with("--command=")) return scriptStartsOrmivale(word.substr(10), search);
        if (word == "--rcfile" || word == "--init-file") ++at;
        if (word.starts_with("--")) continue; // --login, --norc
        if (word.find('c') != std::string::npos) commandString = true;
        // -o and -O take the option they set in the next word.
        if (word.back() == 'o' || word.back() == 'O') ++at;
    }
    if (at >= command.size()) return false;
    if (!commandString) return scriptFileStartsOrmivale(command[at], search);
    if (scriptStartsOrmivale(command[at], search)) return true;
    // The script's $0, which it may run, and its arguments.
    for (size_t word = at + 1; word < command.size(); ++word)
        if (isOrmivaleProgram(command[word], search, word == at + 1) || isGenericOpener(programName(command[word])))
            return true;
    return false;
}

// Whether a command starts Ormivale: its program is Ormivale, or another word of it that is no
// option is (by `isOrmivaleProgram`), or a word in command position is a generic opener, a shell
// whose script starts Ormivale, or a script that does (followed to a bounded depth).
bool commandStartsOrmivale(const std::vector<std::string>& words, OrmivaleSearch& search) {
    for (size_t at = 0; at < words.size(); ++at)
        if ((at == 0 || !isOption(words[at])) && isOrmivaleProgram(words[at], search, at == 0)) return true;
    for (const size_t at : commandPositions(words)) {
        const std::string name = programName(words[at]);
        if (isGenericOpener(name)) return true;
        if (isShell(name)) {
            if (shellStartsOrmivale({words.begin() + std::ptrdiff_t(at), words.end()}, search)) return true;
            continue;
        }
        // A program that is a script: a wrapper that may run Ormivale.
        const auto program = ProgramStart::installed(words[at], search.places.programFolders);
        if (program && DesktopEntryFile::regularFileBytes(*program, 2, false) == "#!" &&
            scriptFileStartsOrmivale(*program, search))
            return true;
    }
    return false;
}

// Whether starting the entry could start Ormivale: its id is Ormivale's, or its command line, or
// what that runs past the launch wrappers (where env splits a string into more words), starts
// Ormivale. Its field codes stand for nothing here: its name or icon is no program.
bool couldStartOrmivale(const FolderOpener::Entry& entry, const FolderOpener::Places& places) {
    if (isOrmivaleID(entry.id)) return true;
    FolderOpener::Entry bare = entry;
    bare.name.clear();
    bare.icon.clear();
    bare.path.clear();
    const auto words = FolderOpener::commandLine(bare, "", "");
    OrmivaleSearch search{places};
    return commandStartsOrmivale(words, search) || commandStartsOrmivale(launchedCommand(words), search);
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

std::string nameOf(const FolderOpener::Entry& entry) { return entry.name.empty() ? entry.id : entry.name; }

// An Icon as the desktop's launcher gives it to %i: a name of the icon theme loses an image
// file's extension, written there by a common mistake; a path is kept whole.
std::string themedIconName(std::string icon) {
    if (icon.starts_with('/')) return icon;
    for (const std::string_view extension : {".png", ".xpm", ".svg"})
        if (icon.ends_with(extension)) return icon.substr(0, icon.size() - extension.size());
    return icon;
}


// The desktop entries as the rules read them, each file read once.
class EntryReader {
public:
    // An entry that was found and read.
    struct Read {
        std::optional<FolderOpener::Entry> entry; // none when it cannot be started here
        std::vector<std::string> types;          // its MimeType list
        // Its Exec line does not parse (named, for the alert): whatever it was meant to start is
        // not started.
        std::optional<std::string> unreadableCommand;
    };

    explicit EntryReader(const FolderOpener::Places& places) : places_(places), paths_(entryPaths(places.applicationFolders)) {}

    const std::map<std::string, std::string>& paths() const { return paths_; }

    // None when the entry is missing or can't be read.
    const std::optional<Read>& read(const std::string& id) {
        auto [found, isNew] = read_.try_emplace(id);
        if (!isNew) return found->second;
        const auto path = paths_.find(id);
        if (path == paths_.end()) return found->second;
        const auto file = DesktopEntryFile::read(path->second);
        if (!file) return found->second;
        const std::string group = "Desktop Entry";
        Read& read = found->second.emplace();
        read.types = splitOn(file->value(group, "MimeType"), ';');
        const std::string tryExec = file->value(group, "TryExec");
        if (file->value(group, "Type") != "Application" || file->value(group, "Hidden") == "true" ||
            (!tryExec.empty() && !ProgramStart::installed(tryExec, places_.programFolders)))
            return found->second;
        FolderOpener::Entry entry{id,
                                  path->second,
                                  file->value(group, "Exec"),
                                  file->localisedValue(group, "Name", places_.messagesLocale),
                                  file->value(group, "Terminal") == "true",
                                  themedIconName(file->localisedValue(group, "Icon", places_.messagesLocale))};
        // Both the first program and the one it launches in the end must be there to run.
        const auto command = FolderOpener::commandLine(entry, "", "");
        if (command.empty()) {
            read.unreadableCommand = nameOf(entry);
            return found->second;
        }
        const auto launched = launchedCommand(command);
        if (ProgramStart::installed(command.front(), places_.programFolders) && !launched.empty() &&
            ProgramStart::installed(launched.front(), places_.programFolders))
            read.entry = std::move(entry);
        return found->second;
    }

private:
    const FolderOpener::Places& places_;
    std::map<std::string, std::string> paths_;
    std::map<std::string, std::optional<Read>> read_;
};

// The applications for items of `types`, in the order the desktop prefers them: the defaults
// (`chosen`), then the added associations (`chosen`) that no more important list removed, then,
// folder by folder, the entries whose MimeType lists one of the types that no list of that
// folder or a more important one removed from them, by id for a steady order. `visit` is given
// each in turn, and the first result it gives ends the walk.
template <class Result>
std::optional<Result> firstAssociation(const FolderOpener::Places& places, EntryReader& reader,
                                       const std::vector<std::string>& types,
                                       const std::function<std::optional<Result>(const std::string& id, bool chosen)>& visit) {
    std::vector<std::string> folders = places.configFolders;
    folders.insert(folders.end(), places.applicationFolders.begin(), places.applicationFolders.end());
    for (const auto& folder : folders)
        for (const auto& list : listFiles(folder, places.desktops))
            if (const auto file = DesktopEntryFile::read(list))
                for (const auto& type : types)
                    for (const auto& id : splitOn(file->value("Default Applications", type), ';'))
                        if (auto result = visit(id, true)) return result;

    std::set<std::pair<std::string, std::string>> removed; // type, id
    for (const auto& folder : folders) {
        for (const auto& list : listFiles(folder, places.desktops)) {
            const auto file = DesktopEntryFile::read(list);
            if (!file) continue;
            for (const auto& type : types) {
                for (const auto& id : splitOn(file->value("Added Associations", type), ';'))
                    if (!removed.contains({type, id}))
                        if (auto result = visit(id, true)) return result;
                for (auto& id : splitOn(file->value("Removed Associations", type), ';')) removed.emplace(type, std::move(id));
            }
        }
        if (std::ranges::find(places.applicationFolders, folder) == places.applicationFolders.end()) continue;
        for (const auto& [id, path] : reader.paths()) {
            if (!path.starts_with(folder + "/")) continue;
            const auto& found = reader.read(id);
            if (!found || std::ranges::none_of(found->types, [&](const std::string& type) {
                    return std::ranges::count(types, type) > 0 && !removed.contains({type, id});
                }))
                continue;
            if (auto result = visit(id, false)) return result;
        }
    }
    return std::nullopt;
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
    // As the desktop's launcher picks it: LANGUAGE, a list of languages, before the variables
    // setlocale(LC_MESSAGES, "") reads.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        if (places.messagesLocale = variable(name); !places.messagesLocale.empty()) break;
    return places;
}

FolderOpener::Places FolderOpener::Places::current() {
    std::map<std::string, std::string> environment;
    for (const char* name :
         {"XDG_CONFIG_DIRS", "XDG_DATA_DIRS", "XDG_CURRENT_DESKTOP", "PATH", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name)) environment.emplace(name, value);
    Places places = from(UserFolders::live(), environment);
    places.ownProgram = "/proc/self/exe";
    return places;
}

Expected<FolderOpener::Entry, FolderOpener::Failure> FolderOpener::folderHandler(const Places& places) {
    EntryReader reader(places);
    // What the alert says when no other application opens folders: whether Ormivale's entry, or
    // another that starts Ormivale, was passed over, and the first that the user chose.
    bool passedOverOrmivale = false;
    std::optional<std::string> passedOverChoice;
    // The entry when it opens folders here, or the failure to tell when it is the user's choice
    // (`chosen`: the user's lists name it) and its command can't be read; none when it is passed
    // over.
    using Opening = Expected<Entry, Failure>;
    const auto chosen = firstAssociation<Opening>(
        places, reader, {"inode/directory"}, [&](const std::string& id, bool isChoice) -> std::optional<Opening> {
            const auto& found = reader.read(id);
            if (found && found->unreadableCommand && isChoice && !isOrmivaleID(id))
                return Opening(Unexpected{Failure{Failure::Reason::unreadableCommand, *found->unreadableCommand}});
            if (!found || !found->entry || (found->entry->terminal && !isChoice)) return std::nullopt;
            if (couldStartOrmivale(*found->entry, places)) {
                passedOverOrmivale = true;
                if (isChoice && !passedOverChoice && !isOrmivaleID(id)) passedOverChoice = nameOf(*found->entry);
                return std::nullopt;
            }
            return Opening(*found->entry);
        });
    if (chosen) return *chosen;
    if (passedOverChoice) return Unexpected{Failure{Failure::Reason::choiceStartsOrmivale, *passedOverChoice}};
    return Unexpected{Failure{passedOverOrmivale ? Failure::Reason::noApplication : Failure::Reason::nothingOpensFolders, {}}};
}

bool FolderOpener::anyApplicationOpens(const Places& places, const std::vector<std::string>& types) {
    EntryReader reader(places);
    return firstAssociation<bool>(places, reader, types, [&](const std::string& id, bool) -> std::optional<bool> {
               const auto& found = reader.read(id);
               return found && found->entry ? std::optional(true) : std::nullopt;
           })
        .has_value();
}

std::vector<std::string> FolderOpener::commandLine(const Entry& entry, const std::string& folder, const std::string& url) {
    // A field code standing alone may stand for no argument, or two: %i is "--icon" and the icon,
    // when there is one; %k is the entry's file, when it has one; the deprecated codes stand for
    // nothing. Inside a word a code is replaced in place, and %i by nothing.
    const auto words = DesktopEntryFile::execWords(entry.exec, [&](char code, bool standsAlone) -> std::vector<std::string> {
        switch (code) {
        case 'f': case 'F': return {folder};
        case 'u': case 'U': return {url};
        case 'c': return {entry.name};
        case 'k': return entry.path.empty() ? std::vector<std::string>() : std::vector<std::string>{entry.path};
        case 'i':
            return standsAlone && !entry.icon.empty() ? std::vector<std::string>{"--icon", entry.icon}
                                                      : std::vector<std::string>();
        default: return {};
        }
    });
    return words ? *words : std::vector<std::string>();
}

Expected<std::vector<std::string>, FolderOpener::Failure> FolderOpener::startingCommand(const Entry& entry,
                                                                                       const Places& places,
                                                                                       const std::string& folder,
                                                                                       const std::string& url) {
    auto command = commandLine(entry, folder, url);
    if (command.empty()) return Unexpected{Failure{Failure::Reason::unreadableCommand, nameOf(entry)}};
    if (!entry.terminal) return command;
    // The system's choice of terminal emulator; its -e takes the rest as the command and its
    // arguments, with no shell between.
    const std::string terminal = "x-terminal-emulator";
    if (!ProgramStart::installed(terminal, places.programFolders))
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
    const auto program = ProgramStart::installed(command->front(), places.programFolders);
    if (!program || ProgramStart::onItsOwn(*program, std::move(*command)) != 0)
        return Unexpected{Failure{Failure::Reason::didNotStart, nameOf(*handler)}};
    return Done{};
}

} // namespace ormivale
