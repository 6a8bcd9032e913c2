#include "AppFeature/Support/XvfbTesting.hpp"

#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"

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
    window.setPalette(testPalette(appearance));
    QTest::qWait(100); // one repaint reaches the server
    const QImage image = window.screen()->grabWindow(window.winId()).toImage();
    saveTestImage(image, name + QLatin1Char('-') + QString::fromLatin1(appearanceName(appearance)));
    return image;
}

} // namespace ormivale::testing
