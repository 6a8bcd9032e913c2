#pragma once

#include "AppFeature/Drawing/AppearanceColor.hpp"
#include "AppFeature/Drawing/ChangeStep.hpp"
#include "AppFeature/Drawing/MapColor.hpp"
#include "OrmivaleCore/FileKinds/FileKind.hpp"

#include <array>

namespace ormivale {

// Every fixed colour of the map, built once on first use and kept for the process.
// Drawing indexes these lists by raw value; it never converts colours per frame.
class MapPalette {
public:
    MapPalette() = delete;

    // Index = the kind's raw value.
    static const std::array<AppearanceColor, fileKindCount>& kindColors();
    // Index = the change step's raw value.
    static const std::array<AppearanceColor, changeStepCount>& changeColors();
    // Tints of folder frames at depths 1 to 4.
    static const std::array<MapColor, 4>& folderTints();
    static const std::array<AppearanceColor, 4>& folderTintColors();
    // The gray between cells and around folders.
    static const AppearanceColor& folderEdge();
    // The ring around dimmed cells: the same colour as the folder edge.
    static const AppearanceColor& dimmedDivider();
    static const AppearanceColor& freeSpace();

    enum class Contrast { standard, high };
    // The application's colour for quiet texts.
    static QColor secondaryText(Appearance appearance, Contrast contrast = Contrast::standard);

    // The contrast ratio of two opaque colours, 1 to 21, by their relative luminance.
    static double contrastRatio(const QColor& first, const QColor& second);
    // `background`, darkened (under light text) or lightened (under dark text) in small steps
    // until `text` on it reaches `ratio`; unchanged when it does already.
    static QColor backgroundFor(const QColor& text, QColor background, double ratio = 4.5);
};

} // namespace ormivale
