#pragma once

#include <QObject>

class QMenu;

namespace ormivale {

// Keeps a menu that an Alt chord opened (Alt+F) open when the chord's own Alt press reaches it
// late. While an assistive technology listens, Qt's accessibility bridge holds every key press
// and release until the bus has answered whether the technology takes it, but the chord's
// shortcut is matched before that and opens the menu at once; the held Alt press then comes to
// the open menu, which takes a press of Alt for leaving the menus and closes. A menu shown while
// Alt is held ignores one press of Alt until Alt is released; a new press of Alt, after the
// release, still closes it.
class MenuAltChordGuard final : public QObject {
public:
    explicit MenuAltChordGuard(QMenu& menu);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenu& menu_;
    bool shownByAltChord_ = false;
};

} // namespace ormivale
