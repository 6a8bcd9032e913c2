#include "AppFeature/Support/XvfbTesting.hpp"

#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"

#include <QApplication>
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
