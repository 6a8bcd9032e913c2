#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>

namespace ormivale {

// A small window over the main one, attached to a control, that closes when a click lands
// outside it. It is shown and hidden as the state says; when the person closes it, it tells
// `closedByUser` so the state can follow.
class Popover : public QFrame {
    Q_OBJECT
public:
    explicit Popover(QWidget* parent, std::function<void()> closedByUser);

    // Shows it above (or, without room, below) `anchor`, and keeps it there as it grows.
    void showAt(QWidget* anchor);
    // Where a popover of `size` goes for a control at `anchor` (global coordinates): above it, else
    // below it, and always inside `available`, the screen that holds the control.
    static QPoint placement(const QRect& anchor, const QSize& size, const QRect& available);
    // Hides it because the state no longer presents it: the person did not close it.
    void dismiss();

protected:
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QPointer<QWidget> anchor_;
    std::function<void()> closedByUser_;
    bool isDismissing_ = false;
};

} // namespace ormivale
