#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ormivale {

// The parts of the freedesktop shared-mime-info database that decide a kind from a name
// extension: which type a "*.ext" glob gives, which types a type is a subclass of, and each
// type's generic icon (the database's own coarse grouping: archives, office documents, fonts…).
// A missing or damaged file simply contributes nothing; every rule that does not need the
// database still holds without it.
class MimeDatabase {
public:
    MimeDatabase() = default;

    // The system's database (/usr/share/mime), read once on first use.
    static const MimeDatabase& shared();

    // Reads globs2, subclasses and generic-icons from one database folder.
    static MimeDatabase load(const std::string& directory);

    // The type of a name whose extension (after the last ".") is the given lowered text: the
    // heaviest single-extension glob, the first one listed among equals. Case-sensitive globs
    // match only when written in lower case.
    std::optional<std::string_view> typeForExtension(std::string_view loweredExtension) const;

    // The type followed by every type it is a subclass of, nearest first, each once. Every text
    // type is a kind of text/plain, and everything but inode types a kind of
    // application/octet-stream, as the database's specification says.
    std::vector<std::string_view> typeAndAncestors(std::string_view type) const;

    // The generic icon name the database gives the type itself, or empty.
    std::string_view genericIcon(std::string_view type) const;

    bool isEmpty() const { return globs_.empty(); }

private:
    struct Glob {
        std::string type;
        int weight = 0;
    };
    std::unordered_map<std::string, Glob> globs_;
    std::unordered_map<std::string, std::vector<std::string>> parents_;
    std::unordered_map<std::string, std::string> genericIcons_;
};

} // namespace ormivale
