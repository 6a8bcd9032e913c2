#pragma once

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace ormivale {

// The menu a demo run has open, learnt from menus showing and hiding anywhere in the
// application, and the menus waiting to pop up once the step that asked for them has returned.
// One object per run; it watches from its creation to its end.
class OpenMenu : public QObject {
    Q_OBJECT
public:
    OpenMenu();
    ~OpenMenu() override;

    // The first menu that showed while none was recorded, until that same menu hides.
    QMenu* menu() const { return menu_.data(); }

    // A menu-bar menu to pop up at a point on the screen.
    struct Pending {
        QPointer<QMenu> menu;
        QPoint globalPoint;
    };
    // A right-click to deliver to the widget that supplies the map's shortcut menu.
    struct PendingContextMenu {
        QPointer<QWidget> widget;
        QPoint localPoint;
        QPoint globalPoint;
    };

    // Parks the request and has it popped up on a later turn of the event loop; a newer request
    // of the same kind replaces one that has not popped up yet.
    void popUpLater(Pending pending);
    void popUpContextMenuLater(PendingContextMenu pending);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popUpPending();
    void popUpPendingContextMenu();

    QPointer<QMenu> menu_;
    std::optional<Pending> pending_;
    std::optional<PendingContextMenu> pendingContextMenu_;
};

} // namespace ormivale
