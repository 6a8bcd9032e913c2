#pragma once

#include "AppFeature/Drawing/Appearance.hpp"

#include <QImage>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace ormivale::testing {

// The look every widget test renders with: the Fusion style and a fixed palette per appearance.
void useTestStyle();
QPalette testPalette(Appearance appearance);

// Lays the widget out at its size in the given appearance and renders it, as a person would see
// it; the image is also written into the build folder under `name`-light or `name`-dark.
QImage renderWidget(QWidget& widget, Appearance appearance, const QString& name);

// The contrast a person sees of what is drawn in `area` of `image`: its pixel that stands out
// most against the area's commonest colour, its background (1 to 21).
double drawnContrast(const QImage& image, const QRect& area);

// The names assistive technology reads for the buttons inside a text field (its clear button).
QStringList fieldButtonNames(QWidget& field);

inline const char* appearanceName(Appearance appearance) { return appearance == Appearance::dark ? "dark" : "light"; }

} // namespace ormivale::testing
