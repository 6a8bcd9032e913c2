#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <span>
#include <vector>

namespace ormivale {

// Where a flow of items goes in `width`: on one line when they all fit, otherwise in a grid of
// as few rows as fit, filled row by row, whose columns are as wide as their widest item and,
// with several rows and columns, spread to span the whole width. Frames keep each item's own
// size and sit at the top-left corner of their cell, relative to the flow's top-left corner.
std::vector<QRectF> flowFrames(std::span<const QSizeF> sizes, double width, double spacing);

// The layout of the legends' chips: `flowFrames` over the items' size hints. Its height follows
// its width, so a narrow window gives the legend more rows.
class FlowLayout final : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, double spacing = 4);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QRectF> framesFor(double width) const;

    QList<QLayoutItem*> items_;
    double spacing_;
};

} // namespace ormivale
