#pragma once

#include "AppFeature/Drawing/Appearance.hpp"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QWidget;

namespace ormivale::testing {

// The look every widget test renders with: the Fusion style and a fixed palette per appearance.
void useTestStyle();
QPalette testPalette(Appearance appearance);

// Lays the widget out at its size in the given appearance and renders it, as a person would see
// it; the image is also written into the build folder under `name`-light or `name`-dark.
QImage renderWidget(QWidget& widget, Appearance appearance, const QString& name);

// The contrast of a link as a person sees it (1 to 21): the text colour its palette or style
// sheet gives it against the background painted behind it, the commonest colour of its area in
// `image`, rendered from `view`. Fails the test when no pixel there shows that text colour
// (blended into the background, as small text is), so the colour weighed is the one drawn.
double linkContrast(const QImage& image, const QWidget& view, const QAbstractButton& link);

// The names assistive technology reads for the buttons inside a text field (its clear button).
QStringList fieldButtonNames(QWidget& field);

// What the window's announcements said to assistive technology, oldest first.
QStringList announcementsIn(QWidget& window);

// Whether a colour drawn is the one expected, each channel within `tolerance`; tells both when not.
::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 2);

inline const char* appearanceName(Appearance appearance) { return appearance == Appearance::dark ? "dark" : "light"; }

} // namespace ormivale::testing
