#pragma once

#include "AppFeature/Drawing/MapTextMeasurer.hpp"
#include "AppFeature/Text/Graphemes.hpp"

namespace ormivale::testing {

// Every character (grapheme cluster) is as wide as its font's advance, so that fitting can be
// checked by counting characters.
class FixedAdvanceMeasurer final : public MapTextMeasurer {
public:
    static double advance(MapFont font) {
        switch (font) {
        case MapFont::name: return 6;
        case MapFont::size: return 5;
        case MapFont::freeSpaceAmount: return 12;
        case MapFont::freeSpaceCaption: return 6;
        }
        return 0;
    }
    double width(const QString& text, MapFont font) const override { return double(Graphemes(text).count()) * advance(font); }
    double ascent(MapFont font) const override {
        switch (font) {
        case MapFont::name: return 9;
        case MapFont::size: return 8;
        case MapFont::freeSpaceAmount: return 17;
        case MapFont::freeSpaceCaption: return 9;
        }
        return 0;
    }
    double descent(MapFont font) const override { return font == MapFont::freeSpaceAmount ? 5 : font == MapFont::size ? 2 : 3; }
};

} // namespace ormivale::testing
