#pragma once

#include "AppFeature/Drawing/Appearance.hpp"

#include <QColor>
#include <QFont>

class QPainter;
class QRectF;
class QWidget;

namespace ormivale {

// Shared looks of the panels around the map.
namespace panel {

// The caption font of the strips under the map.
QFont captionFont(const QWidget& widget);
// The quiet text colour of details, in the widget's appearance.
QColor secondaryText(const QWidget& widget);
// The text colour at `opacity`: the hierarchical fills of chips and buttons.
QColor textTint(const QWidget& widget, double opacity);
// The accent colour of a link on the widget's window colour, darkened (on a light window) or
// lightened (on a dark one) until it reads at 4.5:1 at least.
QColor linkText(const QWidget& widget);
// A rounded rectangle (radius 5) behind a chip or place button.
void fillChip(QPainter& painter, const QRectF& bounds, const QColor& fill, const QColor& border = {});

} // namespace panel

} // namespace ormivale

namespace ormivale::panel {
// A tooltip that shows outside text (names, paths) as it is, never as markup.
QString plainToolTip(const QString& text);
} // namespace ormivale::panel
