#pragma once

#include "AppFeature/Text/TextLocale.hpp"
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

        // "changes since Mar 5", or "changes since the last scan" when the earlier scan has no
        // date; `current` is the date of the scan the portrait shows.
        std::string since(std::optional<Date> current, const TextLocale& locale = {}) const;
        // The kind list's caption when it shows changes ("Share of the folder · Change since Mar 5").
        std::string listCaption(std::optional<Date> current, Scope scope, const TextLocale& locale = {}) const;

        bool operator==(const Earlier&) const = default;

    private:
        // The earlier scan's day: without the year when both scans fall in the same year.
        std::optional<std::string> day(std::optional<Date> current, const TextLocale& locale) const;
    };

    FileNode root;
    std::string title;
    std::string caption;
    std::optional<Earlier> earlier;
    Scope scope = Scope::folder;

    // The title of a portrait of the folder at `path` (a C++ member cannot share the name of
    // the `title` field, hence the longer name).
    static std::string titleForFolder(std::string_view path, Scope scope, const HomeFolder& home);

    // The line under the title: the caption and the item count, whichever there are.
    std::string details(const TextLocale& locale = {}) const;

    // "12,345 files and folders", "2.5 million files and folders"; none for no items.
    static std::optional<std::string> itemCountWords(int64_t count, const TextLocale& locale = {});

    // The folders of a home folder whose portrait is titled by name ("What the Downloads folder…").
    static bool isStandardFolderName(std::string_view name);

    bool operator==(const PortraitSubject&) const = default;
    void describe(FieldPrinter& p) const {
        p.field("root", root.url().displayPath()).field("title", title).field("caption", caption);
        p.field("hasEarlier", earlier.has_value()).field("scope", scope);
    }
};

} // namespace ormivale
