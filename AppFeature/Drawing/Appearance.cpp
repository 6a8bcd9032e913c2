/*
 * Classifies a palette by its window colour's HSL lightness; exactly 0.5 counts as light.
 */
#include "AppFeature/Drawing/Appearance.hpp"

#include <QPalette>

namespace ormivale {

Appearance appearanceOf(const QPalette& palette) {
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? Appearance::dark : Appearance::light;
}

} // namespace ormivale
