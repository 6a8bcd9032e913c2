/*
 * Applies the person's choices to the sheet's state and works out how far the preview shrinks a
 * canvas.
 */
#include "AppFeature/Portrait/DiskPortraitSheet.hpp"

#include <algorithm>

namespace ormivale {

Effect<DiskPortraitSheet::Action> DiskPortraitSheet::reduce(State& state, const Action& action) const {
    // The last branch takes every remaining action type, so a new one needs its own branch above
    // it.
    std::visit(
        [&](const auto& value) {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, FormatChosen>) state.format = value.format;
            else if constexpr (std::is_same_v<Value, AppearanceChosen>) state.chosenAppearance = value.appearance;
            else state.showsChanges = value.isOn;
        },
        action);
    return Effect<Action>::none();
}

double DiskPortraitSheet::previewScale(DiskPortrait::Format format) {
    const QSizeF canvas = DiskPortrait::canvasSize(format);
    // The story canvas, 1080 × 1920, gets 540 / 1920 = 0.28125 and so shows at 303.75 × 540.
    return previewBox / std::max(canvas.width(), canvas.height());
}

} // namespace ormivale
