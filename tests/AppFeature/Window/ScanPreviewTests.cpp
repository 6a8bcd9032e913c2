/*
 * Paints the scan preview into images and counts label-coloured pixels to tell whether labels are
 * drawn. Cells are first placed without motion, then a new item sets them gliding, and the count
 * must drop to zero and come back once they rest. This runs in a light and a dark palette.
 */
#include "AppFeature/Window/ScanPreview.hpp"

#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace ormivale {
namespace {

// The pixels drawn in the window's text colour or near it: the labels.
int textPixels(const QImage& image, const QColor& text) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Antialiased glyph edges blend with the cell behind them, so a summed channel
            // difference below 60 still counts as text.
            if (std::abs(pixel.red() - text.red()) + std::abs(pixel.green() - text.green()) +
                    std::abs(pixel.blue() - text.blue()) < 60)
                ++count;
        }
    return count;
}

ScanProgress progressOf(std::vector<std::tuple<int, std::string, int64_t>> items) {
    ScanProgress progress;
    for (const auto& [index, name, bytes] : items)
        progress.topLevelItems.push_back({index, name, bytes, true, true});
    return progress;
}

TEST(ScanPreview, LabelsWaitUntilTheCellsHaveSettled) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        ScanPreview preview;
        preview.resize(600, 400);
        preview.setPalette(testing::testPalette(appearance));
        preview.show();
        QApplication::processEvents();
        // Motion is off for the first progress, so its cells are in place at once; it is back on
        // before the change that should glide.
        preview.setReducesMotion(true);
        preview.setProgress(progressOf({{0, "Photos", 6'000'000}, {1, "Music", 3'000'000}}));
        preview.setReducesMotion(false);
        const QColor text = preview.palette().color(QPalette::WindowText);
        const auto render = [&](const QString& name) {
            QImage image(preview.size(), QImage::Format_RGB32);
            QPainter painter(&image);
            preview.paintCells(painter);
            painter.end();
            testing::saveTestImage(image, name + QLatin1Char('-') + QString::fromLatin1(testing::appearanceName(appearance)));
            return image;
        };
        // Without labels here, the zero expected during the glide would prove nothing.
        ASSERT_GT(textPixels(render(QStringLiteral("scan-preview-settled")), text), 0);

        // A new item arrives and the cells glide to their new places: no label meanwhile.
        preview.setProgress(progressOf({{0, "Photos", 6'000'000}, {2, "Videos", 5'000'000}, {1, "Music", 3'000'000}}));
        EXPECT_EQ(textPixels(render(QStringLiteral("scan-preview-gliding")), text), 0);
        // Waiting with qWait keeps the event loop running, which the animation needs to advance; a
        // plain sleep would freeze it.
        QTest::qWait(450);
        EXPECT_GT(textPixels(render(QStringLiteral("scan-preview-after-gliding")), text), 0);
    }
}

} // namespace
} // namespace ormivale
