#pragma once

#include "AppFeature/Explorer/Explorer.hpp"

#include "OrmivaleCore/FileTree/FileNode.hpp"

#include <functional>
#include <optional>
#include <string>

namespace ormivale {

// What a screen reader is told when an action of a person ends: the result, in the words the
// window shows it in. Only results the reader would not hear otherwise are told: a failure raises
// an alert, which the reader reads as a window, and a lock that moves moves the focus, which the
// reader follows. A result an effect brings is told when its response comes (Copy Path once the
// path is on the clipboard).
struct ExplorerAnnouncement {
    // What the rule compares the state after an action with.
    struct Before {
        bool isSelectionLocked = false;
        IndexPath zoomPath;
        std::optional<int> displayDepth;
        bool isComparing = false;
        bool hasFilters = false;
    };
    static Before before(const Explorer::State& state);

    // The words are put together only where they are spoken, off the main thread: formatting a
    // size takes longer than deciding.
    using Words = std::function<std::string()>;

    // The announcement of `action`, which has turned the state `before` into `after`; none when
    // nothing is to be told.
    static std::optional<Words> of(const Explorer::Action& action, const Before& before, const Explorer::State& after);
};

} // namespace ormivale
