#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ormivale {

// What one start of `ormivale` was asked to do, read from its arguments before anything else
// runs (the folder-size action must not need a display).
struct CommandLine {
    // Start the application, or hand the items to the one already running. URLs of other
    // places than this computer's files (`sftp://…`, `trash:///`, as written) go to the window,
    // which says why they can't be scanned.
    struct Open {
        std::vector<URL> items;
        std::vector<std::string> elsewhere = {};
        bool operator==(const Open&) const = default;
    };
    // Scan a folder in the application, starting it when it is not running.
    struct ScanFolder {
        URL folder;
        bool operator==(const ScanFolder&) const = default;
    };
    enum class SizeFormat { sentence, bytes, json };
    // Measure a folder and print its size, without a window.
    struct GetFolderSize {
        URL folder;
        SizeFormat format = SizeFormat::sentence;
        bool operator==(const GetFolderSize&) const = default;
    };
    // Play a demo script in a window of its own (no hand-over to a running Ormivale), writing a
    // picture of the window after each line when `frames` names a folder.
    struct RunDemo {
        URL script;
        std::optional<URL> frames;
        bool operator==(const RunDemo&) const = default;
    };
    struct ShowHelp {
        bool operator==(const ShowHelp&) const = default;
    };
    struct ShowVersion {
        bool operator==(const ShowVersion&) const = default;
    };
    // Arguments that make no request; the message says what is wrong.
    struct Invalid {
        std::string message;
        bool operator==(const Invalid&) const = default;
    };
    using Command = std::variant<Open, ScanFolder, GetFolderSize, RunDemo, ShowHelp, ShowVersion, Invalid>;

    // `arguments` leaves out the program name. Paths are taken against `currentFolder`; "file:"
    // URLs (as a desktop passes them) are decoded to the exact bytes of their paths.
    static Command parse(std::span<const std::string> arguments, std::string_view currentFolder);

    static std::string usage();
    // Why an argument that names no local item (a URL of another place, or one that doesn't
    // parse) can't be opened.
    static std::string notLocalMessage(std::string_view argument);
    // What follows the message of arguments that make no request.
    static std::string usageHint();

    // Exit statuses of the command-line actions.
    static constexpr int succeeded = 0;
    static constexpr int cantOpen = 1;
    static constexpr int usageError = 2;
    static constexpr int notAFolder = 3;
    // The shell's 128 + the signal's number, as if the signal had ended the program.
    static constexpr int interrupted = 130; // SIGINT
    static constexpr int terminated = 143;  // SIGTERM
};

} // namespace ormivale
