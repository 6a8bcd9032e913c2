/*
 * Checks that an icon drawn one pixmap at a time cannot be told from one that holds its pixmaps
 * from the start. A grid of sizes, device pixel ratios, modes and states is asked of both, and
 * their pixmaps, reported sizes and painted results must match exactly. The lazy icon is tried
 * twice for each request, once freshly made and once as a long-lived icon that has served the
 * requests before it, so that an answer depending on earlier ones shows up.
 */
#include "AppFeature/Window/WindowIcons.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

struct Request {
    int side;
    qreal devicePixelRatio;
    QIcon::Mode mode;
    QIcon::State state;
};

std::vector<Request> requests() {
    // 3 ratios, 13 sides, 4 modes and 2 states give 312 requests for each icon name.
    std::vector<Request> all;
    for (const qreal ratio : {1.0, 2.0, 3.0})
        for (const int side : {8, 16, 18, 20, 24, 32, 33, 40, 48, 49, 64, 96, 100})
            for (const auto mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
                for (const auto state : {QIcon::Off, QIcon::On}) all.push_back({side, ratio, mode, state});
    return all;
}

std::string described(const QString& name, const Request& request) {
    return name.toStdString() + " at " + std::to_string(request.side) + " px, ratio " +
           std::to_string(request.devicePixelRatio) + ", mode " + std::to_string(int(request.mode)) + ", state " +
           std::to_string(int(request.state));
}

QImage painted(const QIcon& icon, const Request& request) {
    const int canvas = 120;
    // The canvas is 120 logical pixels wide, so 360 real ones at ratio 3. The largest request, 100
    // at offset (3, 5), ends at 103 and 105 and is not clipped.
    QImage image(QSize(canvas, canvas) * request.devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(request.devicePixelRatio);
    // A new QImage holds undefined pixels; without the fill, two equal icons could compare as
    // different.
    image.fill(Qt::white);
    QPainter painter(&image);
    icon.paint(&painter, QRect(3, 5, request.side, request.side), Qt::AlignCenter, request.mode, request.state);
    // The painter must let go of the image before it is returned.
    painter.end();
    return image;
}

// Icons drawn pixmap by pixmap when asked show exactly what the icon holding every pixmap shows,
// whatever was asked of them before.
TEST(DrawnIcon, ShowsWhatTheIconWithEveryPixmapShows) {
    const QColor ink(40, 90, 200);
    for (const QString& name : {QStringLiteral("zoom-in"), QStringLiteral("dialog-warning"), QStringLiteral("folder")}) {
        const QIcon whole = drawnIconWithEveryPixmap(name, ink);
        const QIcon askedInTurn = drawnIcon(name, ink);
        for (const Request& request : requests()) {
            SCOPED_TRACE(described(name, request));
            const QSize size(request.side, request.side);
            const QImage expected = whole.pixmap(size, request.devicePixelRatio, request.mode, request.state).toImage();
            for (const QIcon& icon : {drawnIcon(name, ink), askedInTurn}) {
                EXPECT_EQ(icon.actualSize(size, request.mode, request.state),
                          whole.actualSize(size, request.mode, request.state));
                const QPixmap pixmap = icon.pixmap(size, request.devicePixelRatio, request.mode, request.state);
                EXPECT_EQ(pixmap.devicePixelRatio(),
                          whole.pixmap(size, request.devicePixelRatio, request.mode, request.state).devicePixelRatio());
                EXPECT_EQ(pixmap.toImage(), expected);
            }
            EXPECT_EQ(painted(drawnIcon(name, ink), request), painted(whole, request));
            EXPECT_EQ(painted(askedInTurn, request), painted(whole, request));
        }
        // Compared after the grid has run, and only for the long-lived icon, whose earlier pixmaps
        // must not alter the sizes it reports.
        for (const auto mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
            for (const auto state : {QIcon::Off, QIcon::On})
                EXPECT_EQ(askedInTurn.availableSizes(mode, state), whole.availableSizes(mode, state));
    }
}

} // namespace
} // namespace ormivale
