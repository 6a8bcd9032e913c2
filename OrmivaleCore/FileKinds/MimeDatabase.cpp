/*
 * Loads three text files of the MIME database into hash maps and answers lookups from them. Each
 * line is split into views and checked, and one that does not fit is skipped without ending the
 * load. An extension leads to a type through globs_, and the type to its ancestors through
 * parents_ and to an icon name through genericIcons_. Lookups return views into the maps' strings,
 * so a result must not outlive the database it came from.
 */
#include "OrmivaleCore/FileKinds/MimeDatabase.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <unordered_set>

namespace ormivale {
namespace {

// Empty fields are kept, so positions stay fixed: "50::x" gives "50", "" and "x". The fields point
// into the line and last only as long as its text.
std::vector<std::string_view> split(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t end = line.find(separator, start);
        fields.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
    }
    return result;
}

// Refuses wildcards and inner dots: "tar.gz" could never match, because lookups see only "gz".
bool isPlainExtension(std::string_view extension) {
    return !extension.empty() && extension.find_first_of("*?[]./\\") == std::string_view::npos;
}

bool isValidTypeName(std::string_view type) {
    const size_t slash = type.find('/');
    return slash != std::string_view::npos && slash > 0 && slash + 1 < type.size() &&
           type.find_first_of(" \t") == std::string_view::npos;
}

// A file that cannot be opened yields no lines, so body never runs. The view passed to body is
// valid only during that call, as the next read reuses the string; whatever is kept must be
// copied.
template <typename Body>
void forEachLine(const std::string& path, Body body) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        body(std::string_view(line));
    }
}

} // namespace

const MimeDatabase& MimeDatabase::shared() {
    // A function's static is initialized once even when several threads arrive together, and the
    // database is only read after that.
    static const MimeDatabase database = load("/usr/share/mime");
    return database;
}

MimeDatabase MimeDatabase::load(const std::string& directory) {
    MimeDatabase database;
    // globs2: "weight:type:pattern[:flags[:…]]". Only "*.ext" globs matter here: the rules see
    // nothing of a name but its last extension.
    forEachLine(directory + "/globs2", [&](std::string_view line) {
        const auto fields = split(line, ':');
        if (fields.size() < 3 || !isValidTypeName(fields[1])) return;
        const std::string_view pattern = fields[2];
        if (pattern.size() < 3 || pattern.substr(0, 2) != "*.") return;
        const std::string_view extension = pattern.substr(2);
        if (!isPlainExtension(extension)) return;
        int weight = 0;
        const auto [end, error] = std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), weight);
        // The whole field must be a number: for "50x" parsing succeeds but stops before the "x",
        // so the line is dropped.
        if (error != std::errc() || end != fields[0].data() + fields[0].size()) return;
        bool caseSensitive = false;
        if (fields.size() > 3) {
            const auto flags = split(fields[3], ',');
            caseSensitive = std::ranges::find(flags, std::string_view("cs")) != flags.end();
        }
        std::string key = caseSensitive ? std::string(extension) : lowered(extension);
        // A case-sensitive "*.C" is dropped rather than lowered; stored as "c" it would claim
        // files that the pattern does not match.
        if (caseSensitive && key != lowered(extension)) return; // callers pass lowered text
        auto [entry, inserted] = database.globs_.try_emplace(std::move(key), Glob{std::string(fields[1]), weight});
        // Only a strictly greater weight replaces an entry. With weights 50, 50 and 60 for one
        // extension, the first stays until the third takes over.
        if (!inserted && weight > entry->second.weight) entry->second = Glob{std::string(fields[1]), weight};
    });
    forEachLine(directory + "/subclasses", [&](std::string_view line) {
        const auto fields = split(line, ' ');
        if (fields.size() != 2 || !isValidTypeName(fields[0]) || !isValidTypeName(fields[1])) return;
        // A type may have several parents; they keep the order of the file, which typeAndAncestors
        // then follows.
        database.parents_[std::string(fields[0])].emplace_back(fields[1]);
    });
    forEachLine(directory + "/generic-icons", [&](std::string_view line) {
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || !isValidTypeName(line.substr(0, colon))) return;
        // When a type is listed twice, emplace keeps the first icon.
        database.genericIcons_.emplace(std::string(line.substr(0, colon)), std::string(line.substr(colon + 1)));
    });
    return database;
}

std::optional<std::string_view> MimeDatabase::typeForExtension(std::string_view loweredExtension) const {
    const auto found = globs_.find(std::string(loweredExtension));
    if (found == globs_.end()) return std::nullopt;
    return std::string_view(found->second.type);
}

// The first element is the caller's own view, so the text behind type must outlive the result.
std::vector<std::string_view> MimeDatabase::typeAndAncestors(std::string_view type) const {
    std::vector<std::string_view> result{type};
    std::unordered_set<std::string_view> seen{type};
    // Breadth first over an explicit list: subclass chains are short but may hold cycles in a
    // damaged database, so each type is visited once.
    for (size_t next = 0; next < result.size(); ++next) {
        const auto parents = parents_.find(std::string(result[next]));
        if (parents == parents_.end()) continue;
        for (const std::string& parent : parents->second) {
            if (seen.insert(parent).second) result.emplace_back(parent);
        }
    }
    const auto addImplicit = [&](std::string_view parent) {
        if (seen.insert(parent).second) result.push_back(parent);
    };
    // Ancestors count too, so an application type below a text type also gains text/plain.
    const bool isText = std::ranges::any_of(result, [](std::string_view t) { return t.starts_with("text/"); });
    if (isText) addImplicit("text/plain");
    // Added last because it is the most general type; a rule that takes the nearest match reaches
    // it after all others. The seen set prevents a second copy when the database already lists it.
    if (!type.starts_with("inode/")) addImplicit("application/octet-stream");
    return result;
}

std::string_view MimeDatabase::genericIcon(std::string_view type) const {
    const auto found = genericIcons_.find(std::string(type));
    // An empty view stands for a type without an entry; its ancestors are not consulted.
    return found == genericIcons_.end() ? std::string_view() : std::string_view(found->second);
}

} // namespace ormivale
