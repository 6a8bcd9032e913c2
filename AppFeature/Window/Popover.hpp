#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>

class QAbstractButton;

namespace ormivale {

// A small window over the main one, attached to a control, that closes when a click lands
// outside it. It is shown and hidden as the state says; when the person closes it, it tells
// `closedByUser` so the state can follow.
//
// For assistive technology it is a dialog named by its heading (the first `HeadingLabel` in it)
// and described by the text under the heading, found as a child of `opener`, the button that
// opens it: Qt lists no popup among the application's windows, so a screen reader would reach it
// nowhere else. Opening it moves the focus into it; closing it gives the focus back to `opener`.
class Popover : public QFrame {
    Q_OBJECT
public:
    Popover(QWidget* parent, QAbstractButton* opener, std::function<void()> closedByUser);
    ~Popover() override;

    // Shows it above (or, without room, below) `anchor`, and keeps it there as it grows.
    void showAt(QWidget* anchor);
    // Where a popover of `size` goes for a control at `anchor` (global coordinates): above it, else
    // below it; from the control's left edge, but no further right than the edge of `window`, the
    // control's window, when it fits there; and always inside `available`, the screen that holds
    // the control.
    static QPoint placement(const QRect& anchor, const QSize& size, const QRect& window, const QRect& available);
    // Hides it because the state no longer presents it: the person did not close it.
    void dismiss();

    QAbstractButton* opener() const;
    // What a screen reader says of it: the text of its heading, and the text under the heading.
    QString heading() const;
    QString explanation() const;

protected:
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    void focusFirstControl();

    QPointer<QWidget> anchor_;
    QPointer<QAbstractButton> opener_;
    std::function<void()> closedByUser_;
    bool isDismissing_ = false;
};

} // namespace ormivale
