#pragma once

#include "AppFeature/Explorer/PendingScan.hpp"
#include "Architecture/Shared/Shared.hpp"
#include "Architecture/Testing/FieldPrinter.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <optional>
#include <string>
#include <variant>

namespace ormivale {

// The guide that helps the user grant Full Disk Access. There is no such permission on Linux,
// so the live application never presents it; it stays reachable through test clients.
struct FullDiskAccessGuide {
    struct State {
        std::optional<std::string> openSettingsError;
        bool hasOpenedSettings = false;
        bool isBeforeScan = false;
        bool isReopening = false;
        bool needsReopen = false;
        std::optional<PendingScan> pendingScan;
        // Bound to the setting "folderAwaitingFullDiskAccess": every holder sees one value.
        Shared<std::optional<URL>> folderAwaitingAccess;

        // Binds `folderAwaitingAccess` to the given handle without writing it.
        State(std::optional<PendingScan> pendingScan, bool isBeforeScan,
              Shared<std::optional<URL>> folderAwaitingAccess)
            : isBeforeScan(isBeforeScan), pendingScan(std::move(pendingScan)),
              folderAwaitingAccess(std::move(folderAwaitingAccess)) {}

        bool operator==(const State&) const = default;
        void describe(FieldPrinter& p) const {
            p.field("openSettingsError", openSettingsError).field("hasOpenedSettings", hasOpenedSettings);
            p.field("isBeforeScan", isBeforeScan).field("isReopening", isReopening).field("needsReopen", needsReopen);
            p.field("pendingScan", pendingScan).field("folderAwaitingAccess", folderAwaitingAccess);
        }
    };

    // What the guide reports to the explorer.
    struct AccessGranted {
        std::optional<PendingScan> pendingScan;
        bool operator==(const AccessGranted&) const = default;
    };
    struct ScanWithoutAccess {
        PendingScan pendingScan;
        bool operator==(const ScanWithoutAccess&) const = default;
    };
    struct Delegate {
        std::variant<AccessGranted, ScanWithoutAccess> action;
        bool operator==(const Delegate&) const = default;
    };
    using Action = std::variant<Delegate>;
};

} // namespace ormivale
