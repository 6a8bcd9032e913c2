/*
 * Builds the list of start folders from the home folder and the text of the user's folder
 * settings. The live value's closure looks up the environment and reads the file again on each
 * load, then passes the text to a parser that takes everything it needs as arguments. A missing
 * file or an unusable entry only drops Downloads; Home stays in the list.
 */
#include "OrmivaleCore/Home/SuggestedFolders.hpp"

#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"
#include "OrmivaleCore/Home/UserFolders.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ormivale {

namespace {

// The value of one `XDG_…_DIR="…"` line with the shell escapes the tool writes undone; none for
// a value that is not quoted.
std::optional<std::string> quotedValue(std::string_view text) {
    // Text after the closing quote is ignored: "$HOME/a\"b" # x gives $HOME/a"b.
    if (text.size() < 2 || text.front() != '"') return std::nullopt;
    std::string value;
    for (size_t index = 1; index < text.size(); ++index) {
        const char character = text[index];
        if (character == '"') return value;
        if (character == '\\' && index + 1 < text.size()) {
            value += text[++index];
            continue;
        }
        value += character;
    }
    // Without a closing quote the line does not count, so a value found on an earlier line stays.
    return std::nullopt;
}

// The result views the caller's text and must not outlive it. Trimming "\r" lets files with CRLF
// line ends parse.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

std::vector<SuggestedFolder> SuggestedFolders::listing(const URL& home, const std::optional<URL>& downloads) {
    std::vector<SuggestedFolder> folders{{"Home", "user-home", home.withDirectoryFlag(true)}};
    if (downloads) folders.push_back({"Downloads", "folder-download", downloads->withDirectoryFlag(true)});
    return folders;
}

std::optional<URL> SuggestedFolders::downloadsFolder(std::string_view contents, const std::string& home) {
    std::optional<std::string> found;
    std::istringstream lines{std::string(contents)};
    for (std::string line; std::getline(lines, line);) {
        std::string_view text = trimmed(line);
        if (text.empty() || text.front() == '#') continue;
        constexpr std::string_view name = "XDG_DOWNLOAD_DIR";
        if (!text.starts_with(name)) continue;
        text = trimmed(text.substr(name.size()));
        // Also turns away longer names with the same beginning: XDG_DOWNLOAD_DIRS leaves "S" here.
        if (text.empty() || text.front() != '=') continue;
        // As when the shell reads the file, a later line wins.
        if (auto value = quotedValue(trimmed(text.substr(1)))) found = std::move(*value);
    }
    if (!found) return std::nullopt;
    std::string path;
    // Only a leading $HOME is expanded. For "$HOME/Downloads", substr(5) keeps "/Downloads" to
    // follow the home path; "$HOMES" or a relative path gives none.
    if (*found == "$HOME") path = home;
    else if (found->starts_with("$HOME/")) path = home + found->substr(5);
    else if (found->starts_with("/")) path = *found;
    else return std::nullopt;
    const URL folder = URL::fileURL(standardizePath(path), true);
    // Both sides are standardised, so "$HOME/" and "$HOME/." count as the home folder too.
    if (folder.path() == URL::fileURL(standardizePath(home), true).path()) return std::nullopt;
    return folder;
}

std::optional<URL> SuggestedFolders::liveDownloadsFolder(const std::string& home) {
    std::ifstream file(UserFolders::inside(UserFolders::live().config, "user-dirs.dirs"), std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream contents;
    contents << file.rdbuf();
    return downloadsFolder(contents.str(), home);
}

URL SuggestedFolders::liveHome() { return URL::fileURL(UserFolders::live().home, true); }

SuggestedFolders SuggestedFolders::liveValue() {
    return SuggestedFolders{[] {
        const URL home = liveHome();
        return listing(home, liveDownloadsFolder(home.path()));
    }};
}

SuggestedFolders SuggestedFolders::testValue() {
    // The report comes when `load` is called, not when this value is made.
    return SuggestedFolders{[] {
        reportUnimplemented("SuggestedFolders", "load");
        return std::vector<SuggestedFolder>{};
    }};
}

} // namespace ormivale
