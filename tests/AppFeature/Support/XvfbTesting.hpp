#pragma once

#include "AppFeature/Drawing/Appearance.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

class QWidget;

namespace ormivale::testing {

// True when the tests run on a real X server; the Xvfb tests skip themselves otherwise.
inline bool isOnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Shows the window on the X server, waits until it is mapped and active, and returns it.
bool showOnScreen(QWidget& window);

// What a window manager learns of a window from its properties (read with xprop).
struct WindowManagerView {
    QString title;                // _NET_WM_NAME
    bool isDialog = false;        // _NET_WM_WINDOW_TYPE_DIALOG
    unsigned long transientFor = 0; // WM_TRANSIENT_FOR: the window it belongs to
    bool allowsMinimize = true;   // _MOTIF_WM_HINTS: no hints allow everything
    bool allowsMaximize = true;
};
WindowManagerView windowManagerView(const QWidget& window);

// What the X server shows of the window, written into the build folder as `name`-light or -dark.
QImage grabFromScreen(QWidget& window, Appearance appearance, const QString& name);

} // namespace ormivale::testing
