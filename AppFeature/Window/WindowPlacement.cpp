/*
 * Works out a window's place with its frame included: the main window's frame margins are added to
 * the size before the placement and taken off again for the resize.
 */
#include "AppFeature/Window/WindowPlacement.hpp"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ormivale {

QRect placementOver(const QSize& size, const QRect& over, const QRect& available) {
    const QSize fitted = size.boundedTo(available.size());
    QRect placed(QPoint(), fitted);
    placed.moveCenter(over.center());
    // QRect's right() is left + width - 1, hence the + 1: with room from 0 to 1919, a window 800
    // wide starts at 1120 at most. The size was bounded first, so the limits never cross, which
    // std::clamp requires.
    placed.moveLeft(std::clamp(placed.left(), available.left(), available.right() + 1 - fitted.width()));
    placed.moveTop(std::clamp(placed.top(), available.top(), available.bottom() + 1 - fitted.height()));
    return placed;
}

void placeOver(QWidget& window, const QWidget& mainWindow) {
    if (!mainWindow.isVisible() || window.isVisible()) return;
    const QScreen* screen = mainWindow.screen();
    if (!screen) return;
    // The window manager frames this window as it frames the main window.
    const QRect mainFrame = mainWindow.frameGeometry();
    const QRect mainInside = mainWindow.geometry();
    const QMargins frame(mainInside.left() - mainFrame.left(), mainInside.top() - mainFrame.top(),
                         mainFrame.right() - mainInside.right(), mainFrame.bottom() - mainInside.bottom());
    // A window never given a size takes one from its contents first, as the centring depends on
    // it.
    if (!window.testAttribute(Qt::WA_Resized)) window.adjustSize();
    const QRect placed = placementOver(window.size().grownBy(frame), mainFrame, screen->availableGeometry());
    const QSize inside = placed.size().shrunkBy(frame).expandedTo(window.minimumSize());
    if (inside != window.size()) window.resize(inside);
    // move() counts from the frame's corner, resize() without the frame.
    window.move(placed.topLeft());
}

} // namespace ormivale
