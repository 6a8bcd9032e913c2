#pragma once

#include "Ormivale/Opening/ItemRefusal.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <variant>
#include <vector>

namespace ormivale {

// The explorer actions the application itself sends: at start-up and for items opened from
// outside the window.
struct ShellAction {
    struct AppLaunched {
        bool operator==(const AppLaunched&) const = default;
    };
    struct FolderChosen {
        URL folder;
        bool operator==(const FolderChosen&) const = default;
    };
    struct SavedScanFileChosen {
        URL file;
        bool operator==(const SavedScanFileChosen&) const = default;
    };
    // The explorer scans the first folder of the list.
    struct URLsDropped {
        std::vector<URL> urls;
        bool operator==(const URLsDropped&) const = default;
    };

    // Nothing among the items opened: the window says why of one of them.
    struct ItemRefused {
        ItemRefusal refusal;
        bool operator==(const ItemRefused&) const = default;
    };

    std::variant<AppLaunched, FolderChosen, SavedScanFileChosen, URLsDropped, ItemRefused> value;

    bool operator==(const ShellAction&) const = default;
};

} // namespace ormivale
