#pragma once

#include "Architecture/Testing/FieldPrinter.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Volumes/Volume.hpp"

#include <cstdint>
#include <variant>

namespace ormivale {

// The panel that explains the used space the map does not show. Its logic (reading the hidden
// space, its rows) belongs to the panel's own feature; the explorer only presents it and
// handles its delegate actions.
struct HiddenSpaceDetail {
    struct State {
        // What the panel shows: still reading (the first state), or what was read.
        struct Reading {
            bool operator==(const Reading&) const = default;
        };
        using Status = std::variant<Reading>;

        FileNode root;
        Status status = Reading{};
        int64_t unmapped = 0;
        Volume volume;

        State(FileNode root, int64_t unmapped, Volume volume)
            : root(std::move(root)), unmapped(unmapped), volume(std::move(volume)) {}
        bool operator==(const State&) const = default;
        void describe(FieldPrinter& p) const {
            p.field("root", root.url().displayPath()).field("unmapped", unmapped);
            p.field("volume", volume.url.displayPath());
        }
    };

    // What the panel leaves to the explorer.
    struct ShowInMap {
        URL url;
        bool operator==(const ShowInMap&) const = default;
    };
    struct SetUpFullDiskAccess {
        bool operator==(const SetUpFullDiskAccess&) const = default;
    };
    struct Delegate {
        std::variant<ShowInMap, SetUpFullDiskAccess> action;
        bool operator==(const Delegate&) const = default;
    };
    struct Opened {
        bool operator==(const Opened&) const = default;
    };
    using Action = std::variant<Delegate, Opened>;
};

} // namespace ormivale
