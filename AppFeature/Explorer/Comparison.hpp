#pragma once

#include "AppFeature/Explorer/SharedConst.hpp"
#include "AppFeature/Text/TextLocale.hpp"
#include "Architecture/Testing/FieldPrinter.hpp"
#include "OrmivaleCore/Comparison/ScanChanges.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <optional>
#include <string>

namespace ormivale {

// The older scan the map is compared with: a saved-scan file the user picked, or the kept
// earlier scan of the shown folder (then `url` is that folder).
struct Comparison {
    FileNode older;
    URL url;
    std::optional<SharedConst<ScanChanges>> changes; // none until computed

    // The older scan's name in texts: its date, else the file name without extension.
    std::string olderScanTitle(const TextLocale& locale = {}) const;

    // The same file, the same items (a tree only restamped or given content kinds counts as the
    // same), and the same changes.
    bool operator==(const Comparison& other) const;
    void describe(FieldPrinter& p) const {
        p.field("older", older.url().displayPath()).field("url", url.displayPath());
        p.field("hasChanges", changes.has_value());
    }
};

} // namespace ormivale
