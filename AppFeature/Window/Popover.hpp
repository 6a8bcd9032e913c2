#pragma once

#include <QFrame>

#include <functional>

namespace ormivale {

// A small window over the main one, attached to a control, that closes when a click lands
// outside it. It is shown and hidden as the state says; when the person closes it, it tells
// `closedByUser` so the state can follow.
class Popover : public QFrame {
    Q_OBJECT
public:
    explicit Popover(QWidget* parent, std::function<void()> closedByUser);

    // Shows it above (or, without room, below) `anchor`.
    void showAt(QWidget* anchor);
    // Hides it because the state no longer presents it: the person did not close it.
    void dismiss();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    std::function<void()> closedByUser_;
    bool isDismissing_ = false;
};

} // namespace ormivale
