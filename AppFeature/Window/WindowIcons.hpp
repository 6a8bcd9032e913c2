#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace ormivale {

// The desktop theme's icon of a freedesktop name, or, where the theme has none (CI has no
// theme at all), a simple glyph drawn here in `colour`.
QIcon themedIcon(const QString& name, const QColor& colour);

// The glyph alone, for tests and for desktops without the name. Its pixmaps (16, 32 and 48
// pixels at scales 1 and 2, normal and faded for disabled) are each drawn when first asked for.
QIcon drawnIcon(const QString& name, const QColor& colour);

// One of those pixmaps: the glyph in `side` × `side` logical pixels at `scale`.
QPixmap drawnGlyph(const QString& name, const QColor& colour, int side, int scale);

// A plain icon holding all of them, drawn at once: what `drawnIcon` must show alike.
QIcon drawnIconWithEveryPixmap(const QString& name, const QColor& colour);

} // namespace ormivale
