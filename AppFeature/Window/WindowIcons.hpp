#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace ormivale {

// The desktop theme's icon of a freedesktop name, or, where the theme has none (CI has no
// theme at all), a simple glyph drawn here in `colour`.
QIcon themedIcon(const QString& name, const QColor& colour);

// The glyph alone, for tests and for desktops without the name.
QIcon drawnIcon(const QString& name, const QColor& colour);

} // namespace ormivale
