#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ormivale {

// Where the user's files live, decided by one rule for both programs. The home folder is $HOME
// when that is an absolute path, as Qt and GLib take it, else the password database's entry for
// the real user, else "/". Each base folder is its $XDG_…_HOME when that is an absolute path (the
// base-directory rules ignore a relative value), else its default inside the home folder. No
// path ends in a slash, except a lone "/".
struct UserFolders {
    std::string home;
    std::string config; // $XDG_CONFIG_HOME, default ~/.config
    std::string data;   // $XDG_DATA_HOME, default ~/.local/share
    std::string cache;  // $XDG_CACHE_HOME, default ~/.cache

    // The variables; a null pointer stands for an unset one.
    struct Environment {
        const char* home = nullptr;
        const char* configHome = nullptr;
        const char* dataHome = nullptr;
        const char* cacheHome = nullptr;
    };

    // The rule; the password database is asked only when $HOME is no absolute path.
    static UserFolders deciding(const Environment& environment,
                                const std::function<std::optional<std::string>()>& passwordDatabaseHome);
    // This process's folders, from its environment as it stands at the call.
    static UserFolders live();

    // `relative` inside `folder`, with one slash between them ("/" + "a" is "/a").
    static std::string inside(std::string_view folder, std::string_view relative);

    bool operator==(const UserFolders&) const = default;
};

} // namespace ormivale
