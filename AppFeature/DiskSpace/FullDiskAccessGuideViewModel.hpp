#pragma once

#include "AppFeature/DiskSpace/FullDiskAccessGuide.hpp"

#include <optional>
#include <string>

namespace ormivale {

// What the Full Disk Access sheet shows for the guide's state: the fixed texts, the third step
// (which names the waiting folder), at most one notice, which button Return presses, whether
// the icon sways and whether the user may scan without the private folders.
struct FullDiskAccessGuideViewModel {
    enum class DefaultButton { openSettings, reopen, none };

    struct Notice {
        enum class Kind { error, reopen };
        Kind kind = Kind::error;
        std::string text;
        bool isReopenEnabled = false; // the reopen notice's button
        bool operator==(const Notice&) const = default;
    };

    static constexpr const char* title = "Set up Full Disk Access";
    // The spaces inside "Full Disk Access" are no-break spaces, so the name never breaks.
    static constexpr const char* description =
        "Mail, Messages, Safari, and other folders the system keeps private stay off the map until Ormivale has "
        "Full\u00A0Disk\u00A0Access. Ormivale reads them on your computer to measure them, and collects no data "
        "about your files.";
    static constexpr const char* openSettingsTitle = "Open System Settings";
    static constexpr const char* dragStep = "Drag Ormivale into the list, or turn it on if it’s already there.";
    static constexpr const char* iconToolTip = "Drag Ormivale into the Full Disk Access list";
    static constexpr const char* iconName = "Ormivale";
    static constexpr const char* iconHint = "Drag into the Full Disk Access list in System Settings.";
    static constexpr const char* reopenTitle = "Reopen Ormivale";
    static constexpr const char* cancelTitle = "Cancel";
    static constexpr const char* scanWithoutTitle = "Scan Without Them";
    static constexpr const char* reopenAnnouncement = "Ormivale needs to reopen before it can read private folders.";

    std::string reopenStep;
    std::optional<Notice> notice;
    DefaultButton defaultButton = DefaultButton::openSettings;
    bool swaysIcon = false;
    bool showsScanWithout = false;

    static FullDiskAccessGuideViewModel make(const FullDiskAccessGuide::State& state, bool reduceMotion);
    // "Step 2": how assistive technologies name a step.
    static std::string stepLabel(int number) { return "Step " + std::to_string(number); }

    bool operator==(const FullDiskAccessGuideViewModel&) const = default;
};

} // namespace ormivale
