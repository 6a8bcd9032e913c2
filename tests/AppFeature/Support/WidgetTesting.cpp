#include "AppFeature/Support/WidgetTesting.hpp"

#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"

#include <QAccessible>
#include <QHash>

#include <QStyle>

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>

namespace ormivale::testing {

void useTestStyle() {
    if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

QPalette testPalette(Appearance appearance) {
    useTestStyle();
    QPalette palette = QApplication::style()->standardPalette();
    if (appearance == Appearance::light) return palette;
    const QColor window(0x2b, 0x2b, 0x2d), base(0x1e, 0x1e, 0x20), text(0xec, 0xec, 0xee);
    const QColor disabledText(0x7a, 0x7a, 0x7e);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, window);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, QColor(0x3a, 0x3a, 0x3d));
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::PlaceholderText, disabledText);
        palette.setColor(group, QPalette::Highlight, QColor(0x2f, 0x6f, 0xd0));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Light, QColor(0x4a, 0x4a, 0x4e));
        palette.setColor(group, QPalette::Midlight, QColor(0x3e, 0x3e, 0x42));
        palette.setColor(group, QPalette::Mid, QColor(0x30, 0x30, 0x33));
        palette.setColor(group, QPalette::Dark, QColor(0x18, 0x18, 0x1a));
        palette.setColor(group, QPalette::Shadow, Qt::black);
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Button, QColor(0x33, 0x33, 0x36));
    palette.setColor(QPalette::Disabled, QPalette::Window, window);
    palette.setColor(QPalette::Disabled, QPalette::Base, base);
    return palette;
}

QImage renderWidget(QWidget& widget, Appearance appearance, const QString& name) {
    widget.setPalette(testPalette(appearance));
    widget.ensurePolished();
    widget.show();
    QApplication::processEvents();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    widget.render(&image);
    saveTestImage(image, name + QLatin1Char('-') + QString::fromLatin1(appearanceName(appearance)));
    return image;
}

double drawnContrast(const QImage& image, const QRect& area) {
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    const QRect bounds = area & pixels.rect();
    QHash<QRgb, int> counts;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y)
        for (int x = bounds.left(); x <= bounds.right(); ++x) ++counts[pixels.pixel(x, y)];
    if (counts.isEmpty()) return 1;
    QRgb background = counts.begin().key();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > counts[background]) background = it.key();
    double strongest = 1;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        strongest = std::max(strongest, MapPalette::contrastRatio(QColor(it.key()), QColor(background)));
    return strongest;
}

QStringList fieldButtonNames(QWidget& field) {
    QStringList names;
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&field);
    for (int index = 0; node && index < node->childCount(); ++index)
        if (QAccessibleInterface* child = node->child(index);
            child && (child->role() == QAccessible::Button || child->role() == QAccessible::PushButton))
            names << child->text(QAccessible::Name);
    return names;
}

} // namespace ormivale::testing
