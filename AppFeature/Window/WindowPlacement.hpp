#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace ormivale {

// Where a window of the application opens, frame included (global coordinates): centred over
// `over`, the main window's frame, and wholly inside `available`, the room its screen leaves. A
// window larger than that room is made as large as the room.
QRect placementOver(const QSize& size, const QRect& over, const QRect& available);

// Moves `window`, not shown yet, over `mainWindow` as above, made smaller when its screen has no
// room for it (never below its minimum size). A window manager would otherwise open it wherever
// its own rule says, often at the screen's edge, and a screen too small for it would cut it off.
// Nothing moves while `mainWindow` is not shown.
void placeOver(QWidget& window, const QWidget& mainWindow);

} // namespace ormivale
