#include "AppFeature/Window/WindowIcons.hpp"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <iterator>
#include <tuple>
#include <vector>

namespace ormivale {
namespace {

// Draws in a 16 × 16 box.
void drawGlyph(QPainter& p, const QString& name, const QColor& colour) {
    QPen pen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const auto folder = [&] {
        QPainterPath path;
        path.moveTo(1.5, 3.5);
        path.lineTo(6, 3.5);
        path.lineTo(7.5, 5);
        path.lineTo(14.5, 5);
        path.lineTo(14.5, 13.5);
        path.lineTo(1.5, 13.5);
        path.closeSubpath();
        p.drawPath(path);
    };
    const auto magnifier = [&] {
        p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        p.drawLine(QPointF(9, 9), QPointF(14.5, 14.5));
    };
    if (name == QLatin1String("folder") || name.startsWith(QLatin1String("folder-")) ||
        name == QLatin1String("user-home") || name == QLatin1String("user-desktop")) {
        folder();
        if (name == QLatin1String("folder-open")) p.drawLine(QPointF(4, 9), QPointF(12, 9));
    } else if (name == QLatin1String("process-stop")) {
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(colour);
        p.drawRect(QRectF(5.5, 5.5, 5, 5));
    } else if (name == QLatin1String("view-refresh")) {
        p.drawArc(QRectF(2, 2, 12, 12), 60 * 16, 290 * 16);
        p.drawLine(QPointF(11, 1.5), QPointF(11.5, 4.5));
        p.drawLine(QPointF(11.5, 4.5), QPointF(8.5, 5));
    } else if (name == QLatin1String("go-up") || name == QLatin1String("go-down")) {
        const bool up = name == QLatin1String("go-up");
        p.drawLine(QPointF(3, up ? 10.5 : 5.5), QPointF(8, up ? 5.5 : 10.5));
        p.drawLine(QPointF(8, up ? 5.5 : 10.5), QPointF(13, up ? 10.5 : 5.5));
    } else if (name == QLatin1String("zoom-in") || name == QLatin1String("zoom-out")) {
        magnifier();
        p.drawLine(QPointF(4, 6), QPointF(8, 6));
        if (name == QLatin1String("zoom-in")) p.drawLine(QPointF(6, 4), QPointF(6, 8));
    } else if (name == QLatin1String("edit-find")) {
        magnifier();
    } else if (name == QLatin1String("user-trash")) {
        p.drawLine(QPointF(2, 3.5), QPointF(14, 3.5));
        p.drawLine(QPointF(6, 3.5), QPointF(6.5, 1.5));
        p.drawLine(QPointF(6.5, 1.5), QPointF(9.5, 1.5));
        p.drawLine(QPointF(9.5, 1.5), QPointF(10, 3.5));
        p.drawRect(QRectF(3.5, 3.5, 9, 11));
    } else if (name == QLatin1String("document-open")) {
        p.drawRect(QRectF(2.5, 4.5, 9, 9));
        p.drawLine(QPointF(7, 9), QPointF(14, 2));
        p.drawLine(QPointF(9.5, 2), QPointF(14, 2));
        p.drawLine(QPointF(14, 2), QPointF(14, 6.5));
    } else if (name == QLatin1String("document-preview")) {
        QPainterPath eye;
        eye.moveTo(1, 8);
        eye.quadTo(8, 1, 15, 8);
        eye.quadTo(8, 15, 1, 8);
        p.drawPath(eye);
        p.setBrush(colour);
        p.drawEllipse(QPointF(8, 8), 2, 2);
    } else if (name == QLatin1String("system-file-manager")) {
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        p.drawLine(QPointF(1.5, 5.5), QPointF(14.5, 5.5));
        p.drawLine(QPointF(5.5, 5.5), QPointF(5.5, 13.5));
    } else if (name == QLatin1String("view-list-details")) {
        for (const double y : {3.5, 8.0, 12.5}) {
            p.drawPoint(QPointF(2.5, y));
            p.drawLine(QPointF(5.5, y), QPointF(14, y));
        }
    } else if (name == QLatin1String("view-filter")) {
        QPainterPath funnel;
        funnel.moveTo(1.5, 2.5);
        funnel.lineTo(14.5, 2.5);
        funnel.lineTo(9.5, 8.5);
        funnel.lineTo(9.5, 14);
        funnel.lineTo(6.5, 12.5);
        funnel.lineTo(6.5, 8.5);
        funnel.closeSubpath();
        p.drawPath(funnel);
    } else if (name == QLatin1String("dialog-warning")) {
        QPainterPath triangle;
        triangle.moveTo(8, 1.5);
        triangle.lineTo(15, 14.5);
        triangle.lineTo(1, 14.5);
        triangle.closeSubpath();
        p.drawPath(triangle);
        p.drawLine(QPointF(8, 6), QPointF(8, 10));
        p.drawPoint(QPointF(8, 12.5));
    } else if (name == QLatin1String("dialog-information")) {
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(QPointF(8, 7), QPointF(8, 11.5));
        p.drawPoint(QPointF(8, 4.5));
    } else if (name == QLatin1String("view-grid")) {
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
        for (const double at : {5.83, 10.17}) {
            p.drawLine(QPointF(at, 1.5), QPointF(at, 14.5));
            p.drawLine(QPointF(1.5, at), QPointF(14.5, at));
        }
    } else if (name == QLatin1String("lock")) {
        p.drawRect(QRectF(3, 7.5, 10, 7));
        p.drawArc(QRectF(5, 2, 6, 10), 0, 180 * 16);
    } else if (name.startsWith(QLatin1String("drive-")) || name == QLatin1String("network-server")) {
        p.drawRoundedRect(QRectF(1.5, 4.5, 13, 7), 2, 2);
        p.drawPoint(QPointF(12, 8));
        if (name == QLatin1String("network-server")) p.drawLine(QPointF(8, 11.5), QPointF(8, 14.5));
    } else {
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
    }
}

// The pixmaps a drawn icon offers: each side at each scale, in the ink (normal) and faded
// (disabled), in this order.
constexpr int drawnSides[] = {16, 32, 48};
constexpr int drawnScales[] = {1, 2};
constexpr QIcon::Mode drawnModes[] = {QIcon::Normal, QIcon::Disabled};

QColor inkOf(const QColor& colour, QIcon::Mode mode) {
    if (mode != QIcon::Disabled) return colour;
    QColor faded = colour;
    faded.setAlphaF(0.35f);
    return faded;
}

// The icon's pixmaps are drawn when one is first asked for, and only that one: a window starts
// with a dozen icons of twelve pixmaps each and shows one size of each. Every request goes to a
// plain icon holding the pixmaps drawn so far, after the one that icon would choose from the
// whole set is drawn, so a request gets the very pixels the whole set gives.
class DrawnIconEngine final : public QIconEngine {
public:
    DrawnIconEngine(QString name, QColor colour) : name_(std::move(name)), colour_(std::move(colour)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        draw(size, 1, mode);
        return drawn_.pixmap(size, 1, mode, state);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        if (!(scale > 1)) return pixmap(size, mode, state);
        draw(size, scale, mode);
        // The plain icon takes the size in logical pixels and multiplies it again.
        return drawn_.pixmap(QSizeF(QSizeF(size) / scale).toSize(), scale, mode, state);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const QPaintDevice* device = painter->device();
        const qreal scale = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        draw(rect.size(), 1, mode);
        draw(rect.size() * scale, scale, mode);
        drawn_.paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        draw(size, 1, mode);
        return drawn_.actualSize(size, mode, state);
    }

    // The sizes of the whole set held for exactly this mode and state, as a plain icon lists them.
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        QList<QSize> sizes;
        if (state != QIcon::Off || std::find(std::begin(drawnModes), std::end(drawnModes), mode) == std::end(drawnModes))
            return sizes;
        for (const int scale : drawnScales)
            for (const int side : drawnSides) sizes.append(QSize(side * scale, side * scale));
        return sizes;
    }

    QIconEngine* clone() const override { return new DrawnIconEngine(*this); }
    QString key() const override { return QStringLiteral("ormivale-drawn"); }

private:
    // The pixmaps a plain icon falls back to: it holds no others than normal and disabled ones.
    static QIcon::Mode chosenMode(QIcon::Mode mode) { return mode == QIcon::Disabled ? QIcon::Disabled : QIcon::Normal; }

    // Draws the pixmap a plain icon holding the whole set would choose for `size` (in device
    // pixels) at `scale`: of the scales, the smallest at or above the one asked for, else the
    // largest; of that scale's sides, the smallest covering the area asked for, else the largest.
    void draw(const QSize& size, qreal scale, QIcon::Mode mode) {
        int chosenScale = 0;
        for (const int candidate : drawnScales)
            if (candidate >= scale && (chosenScale == 0 || candidate < chosenScale)) chosenScale = candidate;
        if (chosenScale == 0) chosenScale = *std::max_element(std::begin(drawnScales), std::end(drawnScales));
        const qint64 area = qint64(size.width()) * size.height();
        int chosenSide = 0;
        for (const int side : drawnSides) {
            const qint64 sideArea = qint64(side * chosenScale) * (side * chosenScale);
            if (sideArea >= area && (chosenSide == 0 || side < chosenSide)) chosenSide = side;
        }
        if (chosenSide == 0) chosenSide = *std::max_element(std::begin(drawnSides), std::end(drawnSides));
        drawEntry(chosenSide, chosenScale, chosenMode(mode));
    }

    void drawEntry(int side, int scale, QIcon::Mode mode) {
        const auto entry = std::tuple(side, scale, mode);
        if (std::find(drawnEntries_.begin(), drawnEntries_.end(), entry) != drawnEntries_.end()) return;
        drawnEntries_.push_back(entry);
        drawn_.addPixmap(drawnGlyph(name_, inkOf(colour_, mode), side, scale), mode);
    }

    QString name_;
    QColor colour_;
    QIcon drawn_;
    std::vector<std::tuple<int, int, QIcon::Mode>> drawnEntries_;
};

} // namespace

QPixmap drawnGlyph(const QString& name, const QColor& colour, int side, int scale) {
    QPixmap pixmap(side * scale, side * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 16.0, side / 16.0);
    drawGlyph(painter, name, colour);
    painter.end();
    return pixmap;
}

QIcon drawnIcon(const QString& name, const QColor& colour) { return QIcon(new DrawnIconEngine(name, colour)); }

QIcon drawnIconWithEveryPixmap(const QString& name, const QColor& colour) {
    QIcon icon;
    for (const int scale : drawnScales)
        for (const int side : drawnSides)
            for (const QIcon::Mode mode : drawnModes) icon.addPixmap(drawnGlyph(name, inkOf(colour, mode), side, scale), mode);
    return icon;
}

QIcon themedIcon(const QString& name, const QColor& colour) {
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    return drawnIcon(name, colour);
}

} // namespace ormivale
