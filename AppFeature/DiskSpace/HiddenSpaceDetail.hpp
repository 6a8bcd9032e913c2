#pragma once

#include "AppFeature/DiskSpace/HiddenSpaceBreakdown.hpp"
#include "Architecture/Effects/Effect.hpp"
#include "Architecture/Testing/FieldPrinter.hpp"
#include "OrmivaleCore/DiskSpace/HiddenSpace.hpp"
#include "OrmivaleCore/DiskSpace/HiddenSpaceClient.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Home/HomeFolder.hpp"
#include "OrmivaleCore/Privacy/PrivacySettings.hpp"
#include "OrmivaleCore/Volumes/Volume.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace ormivale {

// The "Not in this map" panel's feature: when opened it asks the system what holds the used
// space no folder of the map shows, and turns the answer into the breakdown's rows. Its two row
// buttons become delegate actions for the explorer, which presents the panel.
struct HiddenSpaceDetail {
    struct State {
        // What the panel shows: still reading (the first state), the full breakdown, or, when
        // the system gave no answer or the volume's capacities are unknown, only the probed
        // folders of the map.
        struct Reading {
            bool operator==(const Reading&) const = default;
        };
        struct Read {
            HiddenSpaceBreakdown breakdown;
            bool operator==(const Read&) const = default;
            void describe(FieldPrinter& p) const { p.field("breakdown", breakdown); }
        };
        struct Unexplained {
            std::vector<HiddenSpaceBreakdown::Row> foldersInMap;
            bool operator==(const Unexplained&) const = default;
            void describe(FieldPrinter& p) const { p.field("foldersInMap", foldersInMap); }
        };
        using Status = std::variant<Read, Unexplained, Reading>;

        // The values the panel was opened with: a refresh of the map meanwhile does not reach it.
        // `unmapped` is the explorer's figure until the system measures the space the rows are
        // parts of on its own (a ZFS pool), and then the one the rows add up to.
        FileNode root;
        Status status = Reading{};
        int64_t unmapped = 0;
        Volume volume;

        State(FileNode root, int64_t unmapped, Volume volume)
            : root(std::move(root)), unmapped(unmapped), volume(std::move(volume)) {}

        // Sets `status` from the system's answer (none: it gave none).
        void read(const std::optional<HiddenSpace>& hiddenSpace, const URL& home,
                  const HiddenSpaceBreakdown::Context& context = {});

        bool operator==(const State&) const = default;
        void describe(FieldPrinter& p) const {
            p.field("root", root.url().displayPath()).field("status", status).field("unmapped", unmapped);
            p.field("volume", volume.url.displayPath());
        }
    };

    // What the panel leaves to the explorer.
    struct ShowInMap {
        URL url;
        bool operator==(const ShowInMap&) const = default;
        void describe(FieldPrinter& p) const { p.field("url", url.displayPath()); }
    };
    struct SetUpFullDiskAccess {
        bool operator==(const SetUpFullDiskAccess&) const = default;
    };
    struct Delegate {
        std::variant<ShowInMap, SetUpFullDiskAccess> action;
        bool operator==(const Delegate&) const = default;
        void describe(FieldPrinter& p) const { p.field("action", action); }
    };

    struct HiddenSpaceResponse {
        std::optional<HiddenSpace> hiddenSpace; // none: the system gave no answer
        bool operator==(const HiddenSpaceResponse&) const = default;
    };
    struct ShowInMapButtonTapped {
        URL url;
        bool operator==(const ShowInMapButtonTapped&) const = default;
        void describe(FieldPrinter& p) const { p.field("url", url.displayPath()); }
    };
    struct FullDiskAccessButtonTapped {
        bool operator==(const FullDiskAccessButtonTapped&) const = default;
    };
    // Sent by the explorer right after it presents the panel.
    struct Opened {
        bool operator==(const Opened&) const = default;
    };
    using Action = std::variant<Delegate, HiddenSpaceResponse, ShowInMapButtonTapped, FullDiskAccessButtonTapped, Opened>;

    enum class CancelID { read };

    HiddenSpaceClient hiddenSpaceClient;
    // Read when the answer arrives, for the probed folders inside it.
    std::function<HomeFolder()> homeFolder;
    // Whether a row may offer Full Disk Access: only while the permission can be granted and is
    // not held, which on Linux is never.
    PrivacySettings privacySettings;

    static HiddenSpaceDetail liveValue();
    // The client and the home folder report that a test did not set them; the privacy settings
    // answer as their test value does (access can be granted and is not held).
    static HiddenSpaceDetail testValue();

    Effect<Action> reduce(State& state, const Action& action) const;
};

} // namespace ormivale
