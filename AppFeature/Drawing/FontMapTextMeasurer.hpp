#pragma once

#include "AppFeature/Drawing/MapTextMeasurer.hpp"

#include <QFont>
#include <QFontMetricsF>

#include <array>

namespace ormivale {

// Measures with the real fonts the map draws in.
class FontMapTextMeasurer final : public MapTextMeasurer {
public:
    FontMapTextMeasurer();

    // The font of one kind of map text, built on the application's font family.
    static QFont font(MapFont font);

    double width(const QString& text, MapFont font) const override;
    double ascent(MapFont font) const override;
    double descent(MapFont font) const override;

private:
    std::array<QFontMetricsF, 4> metrics_;
};

} // namespace ormivale
