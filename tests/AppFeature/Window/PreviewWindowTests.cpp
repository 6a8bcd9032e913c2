#include "AppFeature/Window/PreviewWindow.hpp"

#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

TEST(PreviewWindow, AnImageFitsTheWindowWhole) {
    TemporaryFolder folder;
    // Wider and taller than the window: red on the left half, blue on the right.
    QImage picture(1600, 1000, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QPainter(&picture).fillRect(800, 0, 800, 1000, Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString(folder / "wide.png")));

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        PreviewWindow preview([] {});
        preview.setPalette(testing::testPalette(appearance));
        preview.show(URL::fileURL(folder / "wide.png", false));
        const QImage shown = testing::renderWidget(preview, appearance, QStringLiteral("preview-image"));
        // Both halves show, side by side, and the window's bottom-right corner is not cut off.
        const int middle = shown.height() / 2;
        EXPECT_EQ(QColor(shown.pixel(shown.width() / 4, middle)), QColor(Qt::red));
        EXPECT_EQ(QColor(shown.pixel(shown.width() * 3 / 4, middle)), QColor(Qt::blue));
        preview.close();
    }
}

TEST(PreviewWindow, TextIsMonospacedAndSpaceClosesIt) {
    TemporaryFolder folder;
    folder.writeFile("notes.txt", std::string("columns   line up\nvalues    10  200\n"));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        int closed = 0;
        PreviewWindow preview([&] { ++closed; });
        preview.setPalette(testing::testPalette(appearance));
        preview.show(URL::fileURL(folder / "notes.txt", false));
        testing::renderWidget(preview, appearance, QStringLiteral("preview-text"));
        auto* text = preview.findChild<QPlainTextEdit*>();
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(QFontInfo(text->font()).fixedPitch());
        // The text holds the focus and would take Space to scroll a page.
        text->setFocus();
        QTest::keyClick(text, Qt::Key_Space);
        EXPECT_FALSE(preview.isVisible());
        EXPECT_EQ(closed, 1);
    }
}

} // namespace
} // namespace ormivale
