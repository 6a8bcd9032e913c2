#pragma once

#include <QFont>
#include <QString>

namespace ormivale {

// A font of the portrait: the application's family at a size in points (one point is one unit
// of the canvas) and a weight.
struct PortraitFont {
    enum class Weight { regular, medium, semibold, bold, heavy };
    double size = 17;
    Weight weight = Weight::regular;

    PortraitFont scaled(double factor) const { return {size * factor, weight}; }
    bool operator==(const PortraitFont&) const = default;
};

// Measures single lines of the portrait's texts; tests use a fixed advance per character.
class PortraitTextMeasurer {
public:
    virtual ~PortraitTextMeasurer() = default;
    virtual double width(const QString& text, const PortraitFont& font) const = 0;
    virtual double ascent(const PortraitFont& font) const = 0;
    virtual double descent(const PortraitFont& font) const = 0;
    double lineHeight(const PortraitFont& font) const { return ascent(font) + descent(font); }
};

// Measures with the fonts the portrait is painted in.
class FontPortraitTextMeasurer final : public PortraitTextMeasurer {
public:
    // The font painted on a portrait image (which is always drawn at 96 dots per inch, so one
    // point of the canvas is one unit of the painter before its scale).
    static QFont font(const PortraitFont& font);
    // The dots per meter of every image a portrait is painted into.
    static constexpr int dotsPerMeter = 3780;

    double width(const QString& text, const PortraitFont& font) const override;
    double ascent(const PortraitFont& font) const override;
    double descent(const PortraitFont& font) const override;
};

} // namespace ormivale
