#pragma once

#include "AppFeature/Text/TextLocale.hpp"
#include "Architecture/Testing/FieldPrinter.hpp"
#include "OrmivaleCore/DiskSpace/HiddenSpace.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ormivale {

// What the rows of the breakdown may offer and how they write numbers.
struct HiddenSpaceBreakdownContext {
    // Full Disk Access can help only where the permission exists and is not held yet; Linux has
    // no such permission, so there the rows say what was not read instead of offering it.
    bool offersFullDiskAccess = true;
    TextLocale locale;
};

// The rows of the "Not in this map" panel: what the system says about the used space no folder
// of the map shows, and the folders of the map that apps fill on their own. Pure: it reads the
// values it is given and keeps nothing.
struct HiddenSpaceBreakdown {
    // A row's button.
    struct RowAction {
        enum class Kind { showInMap, fullDiskAccess };
        Kind kind = Kind::fullDiskAccess;
        std::optional<URL> url; // the folder to show, for `showInMap`

        static RowAction showInMap(URL folder) { return {Kind::showInMap, std::move(folder)}; }
        static RowAction fullDiskAccess() { return {Kind::fullDiskAccess, std::nullopt}; }
        bool operator==(const RowAction&) const = default;
        void describe(FieldPrinter& p) const {
            p.field("kind", kind == Kind::showInMap ? "showInMap" : "fullDiskAccess");
            if (url) p.field("url", url->displayPath());
        }
    };

    struct Row {
        std::string id; // unique within its list: "volume 0", "rest", "models", "caches", …
        std::string title;
        std::string value; // a size, or a state such as "Not measured"
        std::string detail;
        std::optional<std::string> advice;
        std::optional<RowAction> action;

        bool operator==(const Row&) const = default;
        void describe(FieldPrinter& p) const {
            p.field("id", id).field("title", title).field("value", value).field("detail", detail);
            p.field("advice", advice).field("action", action);
        }
    };

    using Context = HiddenSpaceBreakdownContext;

    std::vector<Row> notInMap;  // outside every folder: other volumes, what's left, protected models
    std::vector<Row> inMap;     // folders the map shows that apps fill on their own

    HiddenSpaceBreakdown() = default;
    // `unmapped`: used bytes no folder shows;
    // `unreadableFolderCount`: the tree's unreadable folders; `home`: the home folder's URL.
    HiddenSpaceBreakdown(int64_t unmapped, const HiddenSpace& hiddenSpace, int64_t unreadableFolderCount,
                         const std::optional<FileNode>& root, const URL& home, const Context& context = {});

    // The rows of the probed folders that the map shows, measured ones largest first.
    static std::vector<Row> foldersInMap(const FileNode& root, const URL& home, const Context& context = {});

    bool operator==(const HiddenSpaceBreakdown&) const = default;
    void describe(FieldPrinter& p) const {
        p.field("notInMap", notInMap).field("inMap", inMap);
    }
};

} // namespace ormivale
