/*
 * Builds everything the sheet shows from one snapshot of the guide's state and the reduced-motion
 * setting. Nothing is kept between calls, so a change in either input needs a new call.
 */
#include "AppFeature/DiskSpace/FullDiskAccessGuideViewModel.hpp"

namespace ormivale {

FullDiskAccessGuideViewModel FullDiskAccessGuideViewModel::make(const FullDiskAccessGuide::State& state,
                                                                bool reduceMotion) {
    FullDiskAccessGuideViewModel model;
    // The spaces around the ampersand are no-break spaces: "Quit & Reopen" is the name of a button.
    model.reopenStep = "When the system asks, click Quit\u00A0&\u00A0Reopen.";
    if (state.pendingScan)
        model.reopenStep += " Ormivale then scans “" + state.pendingScan->folder.lastPathComponent() + "”.";

    // An error takes the only notice slot, hiding the reopen notice and its button even while a
    // reopen is needed.
    if (state.openSettingsError) {
        model.notice = Notice{Notice::Kind::error, *state.openSettingsError, false};
    } else if (state.needsReopen) {
        model.notice = Notice{Notice::Kind::reopen,
                              "If you turned it on, Ormivale needs to reopen before it can read private folders.",
                              !state.isReopening};
    }
    // An error alone leaves Return on the settings button; an error during a needed reopen, or a
    // reopen under way, leaves Return without one.
    if (!state.needsReopen) model.defaultButton = DefaultButton::openSettings;
    else if (model.notice && model.notice->kind == Notice::Kind::reopen && !state.isReopening)
        model.defaultButton = DefaultButton::reopen;
    else model.defaultButton = DefaultButton::none;

    model.swaysIcon = state.hasOpenedSettings && !state.needsReopen && !reduceMotion;
    model.showsScanWithout = state.isBeforeScan;
    return model;
}

} // namespace ormivale
