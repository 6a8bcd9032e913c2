#pragma once

#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Portrait/DiskPortrait.hpp"
#include "AppFeature/Portrait/DiskPortraitImage.hpp"
#include "AppFeature/Portrait/PortraitSubject.hpp"
#include "Architecture/Effects/Effect.hpp"
#include "Architecture/Testing/FieldPrinter.hpp"

#include <optional>
#include <variant>

namespace ormivale {

// The sheet that previews a disk portrait and exports it. Its state is what the person chose
// while the sheet is open; every presentation starts afresh from the subject (Wide, the window's
// appearance, changes shown). Saving and copying are explorer actions the sheet's view sends with
// the PNG; closing it is the explorer's portrait presentation ending.
struct DiskPortraitSheet {
    struct State {
        PortraitSubject subject;
        DiskPortrait::Format format = DiskPortrait::Format::wide;
        // None follows the window's appearance.
        std::optional<Appearance> chosenAppearance;
        bool showsChanges = true;

        State() = default;
        explicit State(PortraitSubject subject) : subject(std::move(subject)) {}

        // The appearance the picker shows and the image is drawn in.
        Appearance appearance(Appearance windowAppearance) const { return chosenAppearance.value_or(windowAppearance); }
        // Changes show only when asked for and there is an earlier scan to compare with.
        bool imageShowsChanges() const { return showsChanges && subject.earlier.has_value(); }
        // The one image the preview, Save Image… and Copy Image all use.
        DiskPortraitImage image(Appearance windowAppearance) const {
            return DiskPortraitImage{subject, format, appearance(windowAppearance), imageShowsChanges()};
        }

        bool operator==(const State&) const = default;
        void describe(FieldPrinter& p) const {
            p.field("subject", subject).field("format", format).field("chosenAppearance", chosenAppearance);
            p.field("showsChanges", showsChanges);
        }
    };

    struct FormatChosen {
        DiskPortrait::Format format = DiskPortrait::Format::wide;
        bool operator==(const FormatChosen&) const = default;
    };
    struct AppearanceChosen {
        Appearance appearance = Appearance::light;
        bool operator==(const AppearanceChosen&) const = default;
    };
    struct ShowsChangesChanged {
        bool isOn = true;
        bool operator==(const ShowsChangesChanged&) const = default;
    };
    using Action = std::variant<FormatChosen, AppearanceChosen, ShowsChangesChanged>;

    Effect<Action> reduce(State& state, const Action& action) const;

    // The preview's scale: the larger side of the canvas becomes 540 points.
    static double previewScale(DiskPortrait::Format format);
    static constexpr double previewBox = 540;
};

} // namespace ormivale
