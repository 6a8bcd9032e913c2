#pragma once

#include "Architecture/Testing/FieldPrinter.hpp"
#include "OrmivaleCore/FileKinds/FileKind.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Home/HomeFolder.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ormivale {

// What one disk portrait shows: the tree, its title and caption, the earlier scan of the same
// place it may compare with, and what the root is.
struct PortraitSubject {
    using Date = std::chrono::system_clock::time_point;

    enum class Scope { startupDisk, disk, folder };

    // The kept earlier scan a portrait compares with.
    struct Earlier {
        std::map<FileKind, int64_t> totals;
        std::optional<Date> date;
        bool operator==(const Earlier&) const = default;
    };

    FileNode root;
    std::string title;
    std::string caption;
    std::optional<Earlier> earlier;
    Scope scope = Scope::folder;

    // The title of a portrait of the folder at `path` (a C++ member cannot share the name of
    // the `title` field, hence the longer name).
    static std::string titleForFolder(std::string_view path, Scope scope, const HomeFolder& home);

    bool operator==(const PortraitSubject&) const = default;
    void describe(FieldPrinter& p) const {
        p.field("root", root.url().displayPath()).field("title", title).field("caption", caption);
        p.field("hasEarlier", earlier.has_value()).field("scope", scope);
    }
};

} // namespace ormivale
