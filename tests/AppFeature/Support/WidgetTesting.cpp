/*
 * Gives widget tests a repeatable look and ways to inspect what was drawn or exposed to assistive
 * technology. Rendering applies the test palette, which in turn makes sure the Fusion style is
 * active, so a test can call renderWidget without any setup. The image it returns can then go to
 * linkContrast, which reads its pixels using the link's position inside the rendered view. The
 * remaining helpers compare colours and read accessible names.
 */
#include "AppFeature/Support/WidgetTesting.hpp"

#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QAccessible>
#include <QHash>
#include <QLabel>

#include <QStyle>

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>

namespace ormivale::testing {

void useTestStyle() {
    // Replacing the style makes Qt polish the existing widgets again, so this is skipped when
    // Fusion is already active. The application takes ownership of the new style.
    if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

QPalette testPalette(Appearance appearance) {
    // Must come first, because the palette below starts from the current style's standard palette.
    useTestStyle();
    QPalette palette = QApplication::style()->standardPalette();
    if (appearance == Appearance::light) return palette;
    const QColor window(0x2b, 0x2b, 0x2d), base(0x1e, 0x1e, 0x20), text(0xec, 0xec, 0xee);
    const QColor disabledText(0x7a, 0x7a, 0x7e);
    // Roles not set here or below keep their values from the standard palette, in the dark
    // appearance too.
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
    // The disabled group is outside the loop because its text is dimmer than in the other two
    // groups.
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
    // Polishing, showing and then processing events lets the style, the layout and pending resizes
    // settle before the widget's size is used for the image.
    widget.ensurePolished();
    widget.show();
    QApplication::processEvents();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    // At a ratio of 1 a widget coordinate is also a pixel coordinate, which linkContrast relies
    // on.
    image.setDevicePixelRatio(1);
    widget.render(&image);
    saveTestImage(image, name + QLatin1Char('-') + QString::fromLatin1(appearanceName(appearance)));
    return image;
}

double linkContrast(const QImage& image, const QWidget& view, const QAbstractButton& link) {
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    // Clipped to the image, so a link partly outside it is judged by its visible part and no pixel
    // is read out of range.
    const QRect area = QRect(link.mapTo(&view, QPoint(0, 0)), link.size()) & pixels.rect();
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[pixels.pixel(x, y)];
    // No pixel of the link lies in the image, so the lowest possible ratio is returned.
    if (counts.isEmpty()) return 1;
    QRgb background = counts.begin().key();
    // The background is already a key of the table, so looking up its count inserts nothing while
    // the loop iterates.
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > counts[background]) background = it.key();
    const QColor text = link.palette().color(QPalette::ButtonText);
    // Small text seldom covers a whole pixel, so its colour shows blended into the background:
    // some pixel must be such a blend, well on the way to the text colour.
    const double towards[3] = {double(text.red()) - qRed(background), double(text.green()) - qGreen(background),
                               double(text.blue()) - qBlue(background)};
    // This is the squared distance between the two colours. It is zero when text and background
    // are equal, and the search below then skips every pixel instead of dividing by it.
    const double length = towards[0] * towards[0] + towards[1] * towards[1] + towards[2] * towards[2];
    const auto isTextBlend = [&](QRgb pixel) {
        const double drawn[3] = {double(qRed(pixel)) - qRed(background), double(qGreen(pixel)) - qGreen(background),
                                 double(qBlue(pixel)) - qBlue(background)};
        // Projects the pixel onto the line from background (0) to text colour (1). For black on
        // white, a grey of 100 in each channel gives 155/255, about 0.61, and counts as text,
        // while a grey of 200 gives about 0.22 and is too faint.
        const double share = (drawn[0] * towards[0] + drawn[1] * towards[1] + drawn[2] * towards[2]) / length;
        double offLine = 0;
        // Rejects pixels of another hue. For black on white, (100, 100, 140) has a share of about
        // 0.56, but its blue channel is about 27 away from that blend, over the limit of 12.
        for (int channel = 0; channel < 3; ++channel)
            offLine = std::max(offLine, std::abs(drawn[channel] - share * towards[channel]));
        return share >= 0.5 && share <= 1.05 && offLine <= 12;
    };
    bool drawn = false;
    for (auto it = counts.begin(); it != counts.end() && !drawn && length > 0; ++it) drawn = isTextBlend(it.key());
    // A non-fatal failure, so the ratio is still returned and the caller's own checks run too.
    if (!drawn)
        ADD_FAILURE() << "the link's text colour " << text.name().toStdString() << " is not drawn in its area on "
                      << QColor(background).name().toStdString();
    return MapPalette::contrastRatio(text, QColor(background));
}

::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance) {
    // The worst channel decides and alpha is ignored: differences of 1, 2 and 3 give 3, which
    // fails at the default tolerance of 2.
    const int difference = std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                                     std::abs(actual.blue() - expected.blue())});
    if (difference <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name().toStdString() << " is not " << expected.name().toStdString();
}

QStringList fieldButtonNames(QWidget& field) {
    QStringList names;
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&field);
    // A field without an accessible interface gives an empty list. Only direct children are looked
    // at, and those with other roles are passed over.
    for (int index = 0; node && index < node->childCount(); ++index)
        if (QAccessibleInterface* child = node->child(index);
            child && (child->role() == QAccessible::Button || child->role() == QAccessible::PushButton))
            names << child->text(QAccessible::Name);
    return names;
}

QStringList announcementsIn(QWidget& window) {
    QStringList spoken;
    // Labels are matched by object name at any depth below the window, so this string must equal
    // the name the announcing code gives them.
    for (QLabel* label : window.findChildren<QLabel*>(QStringLiteral("ormivaleAnnouncement")))
        spoken << QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
    return spoken;
}

} // namespace ormivale::testing
