#pragma once

#include "AppFeature/DiskSpace/PendingScan.hpp"
#include "Architecture/Effects/Effect.hpp"
#include "Architecture/Shared/Shared.hpp"
#include "Architecture/Testing/FieldPrinter.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Privacy/PrivacySettings.hpp"

#include <optional>
#include <string>
#include <variant>

namespace ormivale {

// The guide that helps the user grant Full Disk Access: it opens the system's privacy settings,
// notices the grant when the window becomes active again, asks for a reopen when the running
// process cannot use the grant yet, and hands the waiting scan back to the explorer. The
// waiting folder is kept in a setting, so it outlives the reopen.
// There is no such permission on Linux, so the live application never presents it; it stays
// reachable through test clients.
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
        void describe(FieldPrinter& p) const { p.field("action", action); }
    };

    // The open-settings task failed; the error's description.
    struct OpenSettingsFailed {
        std::string message;
        bool operator==(const OpenSettingsFailed&) const = default;
        void describe(FieldPrinter& p) const { p.field("message", message); }
    };
    // From the view.
    struct AppIconDragStarted {
        bool operator==(const AppIconDragStarted&) const = default;
    };
    struct CancelButtonTapped {
        bool operator==(const CancelButtonTapped&) const = default;
    };
    struct OpenSettingsButtonTapped {
        bool operator==(const OpenSettingsButtonTapped&) const = default;
    };
    struct ReopenButtonTapped {
        bool operator==(const ReopenButtonTapped&) const = default;
    };
    struct ScanWithoutAccessButtonTapped {
        bool operator==(const ScanWithoutAccessButtonTapped&) const = default;
    };
    // The window turned from inactive to active (the user may be back from the settings).
    struct WindowBecameActive {
        bool operator==(const WindowBecameActive&) const = default;
    };
    using Action = std::variant<Delegate, OpenSettingsFailed, AppIconDragStarted, CancelButtonTapped,
                                OpenSettingsButtonTapped, ReopenButtonTapped, ScanWithoutAccessButtonTapped,
                                WindowBecameActive>;

    // Opens the settings, tells whether access is held now, and reopens the application.
    PrivacySettings privacySettings;

    // Cancel dismisses the guide, so it runs presented by a parent (the explorer).
    Effect<Action> reduce(State& state, const Action& action) const;

private:
    Effect<Action> openSettings(State& state) const;
};

} // namespace ormivale
