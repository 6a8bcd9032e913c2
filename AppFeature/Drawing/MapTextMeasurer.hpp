#pragma once

#include <QString>

namespace ormivale {

// The fonts of the map's texts.
enum class MapFont {
    name,             // a label's name line: 11 px, semibold
    size,             // a label's size text: 10 px, regular
    freeSpaceAmount,  // the free space's size: 22 px, semibold
    freeSpaceCaption, // "available": 11 px, semibold
};

// Measures single lines of text; tests use a fixed advance per character instead of real fonts.
class MapTextMeasurer {
public:
    virtual ~MapTextMeasurer() = default;
    virtual double width(const QString& text, MapFont font) const = 0;
    virtual double ascent(MapFont font) const = 0;
    virtual double descent(MapFont font) const = 0;
    double height(MapFont font) const { return ascent(font) + descent(font); }
};

} // namespace ormivale
