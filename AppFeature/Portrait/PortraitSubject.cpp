/*
 * Builds the words of a portrait: its title from the path and scope, the details line from the
 * caption and item count, and the phrases that date an earlier scan. Numbers and dates are
 * formatted through the given locale, while the sentences around them are fixed English.
 */
#include "AppFeature/Portrait/PortraitSubject.hpp"

#include <algorithm>
#include <array>

namespace ormivale {

namespace {

constexpr std::string_view subjectSeparator = " \u00B7 ";

} // namespace

bool PortraitSubject::isStandardFolderName(std::string_view name) {
    static constexpr std::array<std::string_view, 7> standardFolderNames = {
        "Desktop", "Documents", "Downloads", "Library", "Movies", "Music", "Pictures"};
    return std::find(standardFolderNames.begin(), standardFolderNames.end(), name) != standardFolderNames.end();
}

std::string PortraitSubject::titleForFolder(std::string_view path, Scope scope, const HomeFolder& home) {
    if (scope == Scope::startupDisk) return "What this computer is made of";
    if (scope == Scope::disk) return "What this disk is made of";
    const std::string canonical = HomeFolder::canonical(path);
    if (canonical == home.path()) return "What this home folder is made of";
    const auto slash = canonical.rfind('/');
    const std::string name = slash == std::string::npos ? canonical : canonical.substr(slash + 1);
    // For "/home/user/Music" the name is "Music" and the parent "/home/user". A slash at position
    // 0 needs its own case, since cutting there would give an empty parent instead of "/".
    const std::string parent = slash == std::string::npos ? std::string() : (slash == 0 ? "/" : canonical.substr(0, slash));
    // A standard name counts only directly inside the home folder; a "Music" folder elsewhere gets
    // the general title.
    if (canonical == "/Applications" || (parent == home.path() && isStandardFolderName(name)))
        return "What the " + name + " folder is made of";
    return "What this folder is made of";
}

std::optional<std::string> PortraitSubject::itemCountWords(int64_t count, const TextLocale& locale) {
    if (count <= 0) return std::nullopt;
    if (count == 1) return "1 file or folder";
    if (count < 1'000'000) return locale.integer(count) + " files and folders";
    // 999,999 is still written in full; 2,500,000 is divided to 2.5 and shown with one decimal.
    return locale.decimal(static_cast<double>(count) / 1'000'000.0, 1) + " million files and folders";
}

std::string PortraitSubject::details(const TextLocale& locale) const {
    std::string line = caption;
    // The separator is added only between two parts, so an empty caption leaves the count alone
    // and no items leave the caption alone.
    if (const auto words = itemCountWords(root.itemCount(), locale))
        line += (line.empty() ? "" : std::string(subjectSeparator)) + *words;
    return line;
}

std::optional<std::string> PortraitSubject::Earlier::day(std::optional<Date> current, const TextLocale& locale) const {
    if (!date) return std::nullopt;
    // Without a current date the years cannot be compared, so the full date is used.
    if (current && locale.isSameYear(*date, *current)) return locale.monthAndDay(*date);
    return locale.date(*date);
}

std::string PortraitSubject::Earlier::since(std::optional<Date> current, const TextLocale& locale) const {
    return "changes since " + day(current, locale).value_or("the last scan");
}

std::string PortraitSubject::Earlier::listCaption(std::optional<Date> current, Scope scope,
                                                  const TextLocale& locale) const {
    // Both disk scopes read "disk".
    return std::string("Share of the ") + (scope == Scope::folder ? "folder" : "disk") + std::string(subjectSeparator) +
           "Change since " + day(current, locale).value_or("the last scan");
}

} // namespace ormivale
