#include "AppFeature/Support/WidgetTesting.hpp"

#include "AppFeature/Drawing/MapPalette.hpp"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>

namespace ormivale {
namespace {

// A link is weighed by its own colour: a faint one is not rescued by a dark frame drawn around
// it, whose pixels stand out far more than its text does.
TEST(LinkContrast, WeighsTheLinksTextColourAgainstItsBackground) {
    const struct {
        const char* name;
        const char* styleSheet;
        bool readable;
    } cases[] = {
        {"a readable link", "QPushButton { color: #266f9c; border: none; padding: 2px 4px; }", true},
        {"a faint link in a dark frame", "QPushButton { color: #9ec5e8; border: 1px solid black; padding: 2px 4px; }", false},
    };
    for (const auto& c : cases) {
        QWidget view;
        auto* layout = new QHBoxLayout(&view);
        auto* link = new QPushButton(QStringLiteral("Show Changes"), &view);
        link->setFlat(true);
        link->setStyleSheet(QString::fromLatin1(c.styleSheet));
        layout->addWidget(link);
        view.resize(200, 40);
        const QImage image = testing::renderWidget(view, Appearance::light, QStringLiteral("link-contrast"));
        EXPECT_EQ(testing::linkContrast(image, view, *link) >= 4.5, c.readable) << c.name;
    }
}

} // namespace
} // namespace ormivale
