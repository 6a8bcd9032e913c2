#include "AppFeature/Support/XvfbTesting.hpp"

#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace ormivale::testing {

bool showOnScreen(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
    return QTest::qWaitForWindowExposed(&window, 5000);
}

WindowManagerView windowManagerView(const QWidget& window) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId())});
    xprop.waitForFinished(5000);
    const QString text = QString::fromUtf8(xprop.readAllStandardOutput());
    const auto field = [&](const QString& pattern) {
        return QRegularExpression(pattern, QRegularExpression::MultilineOption).match(text).captured(1);
    };
    WindowManagerView view;
    view.title = field(QStringLiteral("^_NET_WM_NAME\\(UTF8_STRING\\) = \"(.*)\"$"));
    view.isDialog = field(QStringLiteral("^_NET_WM_WINDOW_TYPE\\(ATOM\\) = (.*)$")).startsWith(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG"));
    view.transientFor = field(QStringLiteral("^WM_TRANSIENT_FOR\\(WINDOW\\): window id # (0x[0-9a-f]+)$")).toULong(nullptr, 16);
    const QStringList hints = field(QStringLiteral("^_MOTIF_WM_HINTS\\(_MOTIF_WM_HINTS\\) = (.*)$")).split(QStringLiteral(", "));
    if (hints.size() >= 3) {
        const unsigned long flags = hints[0].toULong(nullptr, 16), functions = hints[1].toULong(nullptr, 16),
                            decorations = hints[2].toULong(nullptr, 16);
        // The "all" bit turns a list of what is allowed into a list of what is not.
        const auto allows = [](unsigned long set, unsigned long bit) { return (set & 1) ? !(set & bit) : (set & bit) != 0; };
        const bool hasFunctions = flags & 1, hasDecorations = flags & 2;
        view.allowsMinimize = (!hasFunctions || allows(functions, 0x8)) && (!hasDecorations || allows(decorations, 0x20));
        view.allowsMaximize = (!hasFunctions || allows(functions, 0x10)) && (!hasDecorations || allows(decorations, 0x40));
    }
    return view;
}

QImage grabFromScreen(QWidget& window, Appearance appearance, const QString& name) {
    // The application's palette too, as a desktop theme sets it: sheets and popups shown over the
    // window are windows of their own and follow the application, not the window.
    const QPalette previous = QApplication::palette();
    QApplication::setPalette(testPalette(appearance));
    window.setPalette(testPalette(appearance));
    QTest::qWait(100); // one repaint reaches the server
    const QImage image = window.screen()->grabWindow(window.winId()).toImage();
    QApplication::setPalette(previous);
    saveTestImage(image, name + QLatin1Char('-') + QString::fromLatin1(appearanceName(appearance)));
    return image;
}

} // namespace ormivale::testing
