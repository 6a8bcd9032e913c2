#pragma once

#include "AppFeature/Explorer/Explorer.hpp"
#include "OrmivaleCore/FileKinds/FileKind.hpp"
#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ormivale {

// What went wrong with a demo script, in parsing or while playing it: the script line and one
// sentence. People see `description()`, "Line 3: …".
struct DemoScriptError {
    int line = 0;
    std::string message;

    std::string description() const;
    bool operator==(const DemoScriptError&) const = default;
};

// A demo script: one step per line of plain text that the demo runner plays against the main
// window as a person at it would (scan, hover, click, menus, keys, waits, saved scans). Parsing
// only checks the form of each line; whether a step can be done is found out when it plays.
struct DemoScript {
    // One key to type into the application's window, with the modifier keys held.
    struct KeyPress {
        // The modifier flags as a script names them; the window system's modifiers are made from
        // them when the key is sent (command is Ctrl on Linux).
        enum Modifier : uint32_t {
            shift = 0x20000,
            control = 0x40000,
            option = 0x80000,
            command = 0x100000,
        };

        std::string characters; // what the key types: one character
        uint16_t keyCode = 0;   // the named keys' classic virtual key codes; 0 for a key named by its character
        uint32_t modifiers = 0; // `Modifier` flags

        // "cmd-shift-f", "return", "1"; nothing when the text is not a key press.
        static std::optional<KeyPress> parsing(std::string_view text);
        bool operator==(const KeyPress&) const = default;
    };

    struct Step {
        struct Click {
            std::string path;
            bool operator==(const Click&) const = default;
        };
        struct Command {
            Explorer::Command command;
            bool operator==(const Command&) const = default;
        };
        struct Compare {
            URL file;
            bool operator==(const Compare&) const = default;
        };
        struct Focus {
            Explorer::FocusDirection direction;
            bool operator==(const Focus&) const = default;
        };
        struct Hover {
            std::optional<std::string> path; // none: the pointer leaves the map
            bool operator==(const Hover&) const = default;
        };
        struct Key {
            Explorer::ArrowKey key;
            bool operator==(const Key&) const = default;
        };
        struct Legend {
            FileKind kind;
            bool operator==(const Legend&) const = default;
        };
        struct MenuItem {
            std::string title;
            bool operator==(const MenuItem&) const = default;
        };
        struct OpenMenu {
            std::vector<std::string> titles; // the menu bar's menu, then submenus inside it
            bool operator==(const OpenMenu&) const = default;
        };
        struct Pause {
            std::chrono::milliseconds duration{0};
            bool operator==(const Pause&) const = default;
        };
        struct Press {
            KeyPress key;
            bool operator==(const Press&) const = default;
        };
        struct RightClick {
            std::string path;
            bool operator==(const RightClick&) const = default;
        };
        struct SaveScan {
            URL file;
            bool operator==(const SaveScan&) const = default;
        };
        struct Scan {
            URL folder;
            bool operator==(const Scan&) const = default;
        };
        struct Search {
            std::string text;
            bool operator==(const Search&) const = default;
        };
        struct UnreadableFolders {
            bool isShown = false;
            bool operator==(const UnreadableFolders&) const = default;
        };
        struct Lock {
            bool operator==(const Lock&) const = default;
        };
        struct Quit {
            bool operator==(const Quit&) const = default;
        };
        struct Rescan {
            bool operator==(const Rescan&) const = default;
        };
        struct WaitForScan {
            bool operator==(const WaitForScan&) const = default;
        };

        std::variant<Click, Command, Compare, Focus, Hover, Key, Legend, MenuItem, OpenMenu, Pause, Press, RightClick,
                     SaveScan, Scan, Search, UnreadableFolders, Lock, Quit, Rescan, WaitForScan>
            value;

        // The case name with its value in parentheses, as a run prints it: `click("Music")`,
        // `pause(1500 ms)`, `quit`.
        std::string text() const;
        bool operator==(const Step&) const = default;
    };

    struct Line {
        int number = 0; // in the text, counting every line from 1
        Step step;
        bool operator==(const Line&) const = default;
    };

    std::vector<Line> lines;

    // Reads a script. Relative paths of scan, save-scan and compare are taken against
    // `relativeTo` (inside it when it is a folder URL, else beside it); a leading "~" is `home`;
    // `$NAME` is the environment's value (a name it lacks fails the line). A UTF-8 byte-order
    // mark at the start is skipped. Fails at the first line that does not parse.
    static Expected<DemoScript, DemoScriptError> parsing(std::string_view text, const URL& relativeTo,
                                                         std::string_view home,
                                                         const std::map<std::string, std::string>& environment);

    // A script is a few lines of steps: anything longer is refused unread.
    static constexpr size_t maximumByteCount = size_t(1) << 20;

    // The text of the script file, or why it can't be read, in a sentence naming the file.
    static Expected<std::string, std::string> readingFile(const URL& file);

    // "~", `$NAME` and `${NAME}` put in place in a path.
    static std::string expand(std::string_view path, std::string_view home,
                              const std::map<std::string, std::string>& environment);

    bool operator==(const DemoScript&) const = default;
};

// The names a script writes for the explorer's values ("zoomIn", "down", "support files").
std::string_view scriptName(Explorer::Command command);
std::string_view scriptName(Explorer::FocusDirection direction);
std::string_view scriptName(Explorer::ArrowKey key);
std::string scriptName(FileKind kind);

} // namespace ormivale
