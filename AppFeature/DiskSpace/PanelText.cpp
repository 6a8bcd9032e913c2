#include "AppFeature/DiskSpace/PanelText.hpp"

#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Text/DisplayText.hpp"

#include <QFrame>
#include <QLabel>

namespace ormivale {

QLabel* panelLabel(const std::string& text, TextStyle style, PanelTextColor color, const QWidget& reference,
                   bool semibold, bool wraps) {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(displayText(text));
    label->setWordWrap(wraps);
    QFont font = textStyleFont(style, reference.font());
    if (semibold) font.setWeight(QFont::DemiBold);
    label->setFont(font);
    if (color == PanelTextColor::secondary) label->setPalette(secondaryTextPalette(reference));
    return label;
}

QPalette secondaryTextPalette(const QWidget& reference) {
    QPalette palette = reference.palette();
    palette.setColor(QPalette::WindowText, MapPalette::secondaryText(appearanceOf(reference.palette())));
    return palette;
}

QFrame* panelDivider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(1);
    return line;
}

} // namespace ormivale
