#pragma once

#include "AppFeature/Drawing/Appearance.hpp"

#include <QImage>
#include <QPalette>
#include <QString>

class QWidget;

namespace ormivale::testing {

// The look every widget test renders with: the Fusion style and a fixed palette per appearance.
void useTestStyle();
QPalette testPalette(Appearance appearance);

// Lays the widget out at its size in the given appearance and renders it, as a person would see
// it; the image is also written into the build folder under `name`-light or `name`-dark.
QImage renderWidget(QWidget& widget, Appearance appearance, const QString& name);

inline const char* appearanceName(Appearance appearance) { return appearance == Appearance::dark ? "dark" : "light"; }

} // namespace ormivale::testing
