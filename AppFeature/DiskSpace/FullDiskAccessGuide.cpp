#include "AppFeature/DiskSpace/FullDiskAccessGuide.hpp"

namespace ormivale {

Effect<FullDiskAccessGuide::Action> FullDiskAccessGuide::openSettings(State& state) const {
    state.hasOpenedSettings = true;
    state.openSettingsError = std::nullopt;
    // Recorded before the settings open: granting the access may need a reopen, which the folder
    // has to outlive.
    std::optional<URL> waiting;
    if (state.pendingScan) waiting = state.pendingScan->folder;
    state.folderAwaitingAccess.withLock([&](std::optional<URL>& folder) { folder = waiting; });
    return Effect<Action>::run([open = privacySettings.openFullDiskAccess](Send<Action> send) {
        const auto opened = open();
        // A guide closed meanwhile hears nothing: `send` drops it once cancelled.
        if (!opened) send(OpenSettingsFailed{opened.error().description()});
    });
}

Effect<FullDiskAccessGuide::Action> FullDiskAccessGuide::reduce(State& state, const Action& action) const {
    const auto clearWaitingFolder = [&] {
        state.folderAwaitingAccess.withLock([](std::optional<URL>& folder) { folder = std::nullopt; });
    };
    return std::visit(
        [&](const auto& value) -> Effect<Action> {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, OpenSettingsButtonTapped>) {
                return openSettings(state);
            } else if constexpr (std::is_same_v<Case, AppIconDragStarted>) {
                // Dragging the icon is a way to start too; once the settings were asked to open,
                // later drags only drag.
                if (state.hasOpenedSettings) return Effect<Action>::none();
                return openSettings(state);
            } else if constexpr (std::is_same_v<Case, OpenSettingsFailed>) {
                state.hasOpenedSettings = false;
                state.openSettingsError = value.message;
                return Effect<Action>::none();
            } else if constexpr (std::is_same_v<Case, WindowBecameActive>) {
                // The grant is looked at only on the way back from the settings: never polled.
                if (!state.hasOpenedSettings) return Effect<Action>::none();
                if (!privacySettings.hasFullDiskAccess()) {
                    state.needsReopen = true;
                    return Effect<Action>::none();
                }
                clearWaitingFolder();
                return Effect<Action>::send(Delegate{AccessGranted{state.pendingScan}});
            } else if constexpr (std::is_same_v<Case, ReopenButtonTapped>) {
                if (state.isReopening) return Effect<Action>::none();
                state.isReopening = true;
                return Effect<Action>::run([reopen = privacySettings.reopen](Send<Action>) { reopen(); });
            } else if constexpr (std::is_same_v<Case, ScanWithoutAccessButtonTapped>) {
                if (!state.pendingScan) return Effect<Action>::none();
                clearWaitingFolder();
                return Effect<Action>::send(Delegate{ScanWithoutAccess{*state.pendingScan}});
            } else if constexpr (std::is_same_v<Case, CancelButtonTapped>) {
                clearWaitingFolder();
                return Effect<Action>::dismiss();
            } else {
                return Effect<Action>::none(); // a delegate action is the explorer's
            }
        },
        action);
}

} // namespace ormivale
