#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Home/SuggestedFolder.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormivale {

// The folders offered to scan in an empty window, as a dependency.
struct SuggestedFolders {
    std::function<std::vector<SuggestedFolder>()> load;

    // Home, then Downloads when the user has a downloads folder.
    static SuggestedFolders liveValue();
    static SuggestedFolders previewValue() { return liveValue(); }
    // `load` reports that a test did not set it and gives the empty list.
    static SuggestedFolders testValue();

    // The list for a home folder and the user's downloads folder, when there is one.
    static std::vector<SuggestedFolder> listing(const URL& home, const std::optional<URL>& downloads);

    // The user's downloads folder as `xdg-user-dir DOWNLOAD` finds it, read from the text of
    // "user-dirs.dirs" (never by running a shell): none when the file does not name one, or
    // names the home folder itself (which means the folder is turned off).
    static std::optional<URL> downloadsFolder(std::string_view userDirsContents, const std::string& home);
    // The same from "$XDG_CONFIG_HOME/user-dirs.dirs" (default ~/.config).
    static std::optional<URL> liveDownloadsFolder(const std::string& home);
    // The user's home folder (UserFolders::live().home).
    static URL liveHome();
};

} // namespace ormivale
