/*
 * Turns the program's arguments into one command value, or into `Invalid` with a message. `parse`
 * reads the arguments once from left to right, collecting options, local items and URLs that point
 * elsewhere. Rules that depend on the whole line, such as which options go together and how many
 * items an action takes, are checked after that loop, so options and items may come in any order.
 * Local items pass through `itemURL`, which makes relative paths absolute against the given
 * current folder.
 */
#include "Ormivale/CommandLine/CommandLine.hpp"

#include "OrmivaleCore/Text/DisplayName.hpp"

#include <cctype>
#include <optional>

namespace ormivale {
namespace {

// "file:…" or "scheme://…"; a relative path such as "10:30 notes" is not a URL.
bool hasURLScheme(std::string_view argument) {
    const auto colon = argument.find(':');
    // The casts matter: the character functions are undefined for negative values, which bytes of
    // non-ASCII text can have as plain `char`.
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(argument[0]))) {
        return false;
    }
    for (const char c : argument.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    // Other schemes need the "//": "notes:today" stays a relative path, while "file:notes" counts
    // as a URL.
    return argument.substr(0, colon) == "file" || argument.substr(colon + 1).starts_with("//");
}

// A URL with a scheme other than "file:", naming a place other than this computer's files.
bool isElsewhere(std::string_view argument) {
    return hasURLScheme(argument) && !argument.starts_with("file:");
}

// An argument as the URL of a local item; a message when it cannot be one.
std::variant<URL, std::string> itemURL(const std::string& argument, std::string_view currentFolder) {
    if (argument.empty()) return std::string("an empty argument names no file or folder");
    if (hasURLScheme(argument)) {
        // An escaped NUL would cut the path short at the first system call, naming another place.
        if (auto url = URL::fromFileURLString(argument); url && url->path().find('\0') == std::string::npos) {
            return *url;
        }
        return CommandLine::notLocalMessage(argument);
    }
    // "." and ".." are taken as written, the way a shell's `cd` does, so "ormivale ." names
    // the folder itself rather than a folder called ".".
    if (argument.front() == '/') return URL::fileURL(argument).standardized();
    // The slash is added only where it is lacking: "/home/me" and "Music" give "/home/me/Music",
    // and a current folder of "/" gives "/Music".
    std::string absolute(currentFolder);
    if (absolute.empty() || absolute.back() != '/') absolute += '/';
    return URL::fileURL(absolute + argument).standardized();
}

} // namespace

CommandLine::Command CommandLine::parse(std::span<const std::string> arguments, std::string_view currentFolder) {
    enum class Action { open, scanFolder, getFolderSize };
    // `open` also stands for "no action asked for yet", which the conflict checks below rely on.
    Action action = Action::open;
    std::optional<SizeFormat> format;
    std::vector<URL> items;
    std::vector<std::string> elsewhere;
    bool optionsEnded = false;
    std::optional<URL> demoScript;
    std::optional<URL> demoFrames;

    for (size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        // A lone "-" is too short to be an option and is taken as an item, as is everything after
        // "--".
        if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--help" || argument == "-h") {
                // Returns at once, so later arguments are not looked at, but an error earlier on
                // the line is reported first.
                return ShowHelp{};
            } else if (argument == "--version") {
                return ShowVersion{};
            } else if (argument == "--scan-folder" || argument == "--get-folder-size") {
                const Action requested = argument == "--scan-folder" ? Action::scanFolder : Action::getFolderSize;
                // Repeating the same option is accepted; only two different actions clash.
                if (action != Action::open && action != requested) {
                    return Invalid{"--scan-folder and --get-folder-size can\u2019t be used together"};
                }
                action = requested;
            } else if (argument == "--demo" || argument == "--demo-frames") {
                if (index + 1 == arguments.size()) return Invalid{argument + " needs a file"};
                // Takes the next argument whatever it looks like, so "--demo --json" names a file
                // called "--json". The increment keeps the loop from reading it again. When the
                // option is repeated, the last file counts.
                auto value = itemURL(arguments[++index], currentFolder);
                if (auto* message = std::get_if<std::string>(&value)) return Invalid{std::move(*message)};
                (argument == "--demo" ? demoScript : demoFrames) = std::get<URL>(std::move(value));
            } else if (argument == "--bytes" || argument == "--json") {
                const SizeFormat requested = argument == "--bytes" ? SizeFormat::bytes : SizeFormat::json;
                if (format && *format != requested) return Invalid{"--bytes and --json can\u2019t be used together"};
                format = requested;
            } else {
                return Invalid{"unknown option \u201C" + displayName(argument) + "\u201D"};
            }
            continue;
        }
        // Only collected here, because an option further along the line decides whether such a URL
        // is acceptable.
        if (isElsewhere(argument)) {
            elsewhere.push_back(argument);
            continue;
        }
        auto item = itemURL(argument, currentFolder);
        if (auto* message = std::get_if<std::string>(&item)) return Invalid{std::move(*message)};
        items.push_back(std::get<URL>(std::move(item)));
    }

    // Waits for the end of the loop so that "--json --get-folder-size" works as well as the
    // reverse order.
    if (format && action != Action::getFolderSize) return Invalid{"--bytes and --json go with --get-folder-size"};
    if (demoFrames && !demoScript) return Invalid{"--demo-frames goes with --demo"};
    // Only the window says why an item can't be scanned; the commands take local folders.
    if (!elsewhere.empty() && (demoScript || action != Action::open)) return Invalid{notLocalMessage(elsewhere.front())};
    if (demoScript) {
        // `--bytes` and `--json` need no mention here: the check above has already tied them to
        // another action.
        if (action != Action::open || !items.empty()) return Invalid{"--demo takes no other items or actions"};
        return RunDemo{*demoScript, demoFrames ? std::optional(demoFrames->withDirectoryFlag(true)) : std::nullopt};
    }
    switch (action) {
    case Action::open:
        // Both lists may be empty, as when the program is started without arguments.
        return Open{std::move(items), std::move(elsewhere)};
    case Action::scanFolder:
        if (items.size() != 1) return Invalid{"--scan-folder takes one folder"};
        return ScanFolder{items.front()};
    case Action::getFolderSize:
        if (items.size() != 1) return Invalid{"--get-folder-size takes one folder"};
        // Without `--bytes` or `--json` the size is given as a sentence.
        return GetFolderSize{items.front(), format.value_or(SizeFormat::sentence)};
    }
    // Each enumerator returns above; this gives the function a result on the path after the
    // switch.
    return Invalid{};
}

// The option names are written out here and again in `parse`, so a change to one has to be made in
// both.
std::string CommandLine::usage() {
    return "Usage: ormivale [FOLDER | SAVED-SCAN.ormivale | file:URL]...\n"
           "       ormivale --scan-folder FOLDER\n"
           "       ormivale --get-folder-size [--bytes | --json] FOLDER\n"
           "       ormivale --demo SCRIPT [--demo-frames FOLDER]\n"
           "\n"
           "Shows where the space on a disk goes. Items given to a running Ormivale are handed to\n"
           "its window: the first saved scan among them opens, otherwise the first folder is scanned.\n"
           "\n"
           "  --scan-folder FOLDER      scan FOLDER in the running window, or start Ormivale on it\n"
           "  --get-folder-size FOLDER  print how much space FOLDER takes up, without a window\n"
           "  --bytes                   print the size as a number of bytes\n"
           "  --json                    print the size and what could not be read as JSON\n"
           "  --demo SCRIPT             play a demo script in a window of its own\n"
           "  --demo-frames FOLDER      write a picture of the window after each line of the demo\n"
           "  -h, --help                show this text\n"
           "  --version                 show the version\n"
           "\n"
           "Exit status: 0 done, 1 the folder can\u2019t be opened or the output can\u2019t be written,\n"
           "2 wrong arguments, 3 not a folder, 130 interrupted (Ctrl+C), 143 stopped (SIGTERM); a demo that\n"
           "stops at a line ends with 1.\n";
}

// Used both for a URL that `itemURL` can't turn into a local path and for one given with an action
// or a demo.
std::string CommandLine::notLocalMessage(std::string_view argument) {
    return "can\u2019t open \u201C" + displayName(argument) + "\u201D: only local files and folders can be opened";
}

// Ends with a line break, unlike the messages that `Invalid` carries.
std::string CommandLine::usageHint() { return "Try \u201Cormivale --help\u201D for more information.\n"; }

} // namespace ormivale
