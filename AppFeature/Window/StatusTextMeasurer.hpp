#pragma once

#include <QFont>
#include <QString>

namespace ormivale {

// The fonts of the status bar's texts.
enum class StatusFont {
    caption,         // the bar's texts
    captionSemibold, // the selected item's name
};

// Measures one line of the status bar; tests use a fixed advance per character.
class StatusTextMeasurer {
public:
    virtual ~StatusTextMeasurer() = default;
    virtual double width(const QString& text, StatusFont font) const = 0;
    // What a flat button of the bar takes beside its icon, the icon's spacing and its text: the
    // margins of the style that draws it.
    virtual double buttonPadding() const { return 0; }
};

// Real fonts: the caption style of `body`.
class FontStatusTextMeasurer final : public StatusTextMeasurer {
public:
    explicit FontStatusTextMeasurer(const QFont& body, double buttonPadding = 0);
    double width(const QString& text, StatusFont font) const override;
    double buttonPadding() const override { return buttonPadding_; }
    QFont font(StatusFont font) const;

private:
    QFont caption_;
    QFont semibold_;
    double buttonPadding_;
};

} // namespace ormivale
