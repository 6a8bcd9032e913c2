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
};

// Real fonts: the caption style of `body`.
class FontStatusTextMeasurer final : public StatusTextMeasurer {
public:
    explicit FontStatusTextMeasurer(const QFont& body);
    double width(const QString& text, StatusFont font) const override;
    QFont font(StatusFont font) const;

private:
    QFont caption_;
    QFont semibold_;
};

} // namespace ormivale
