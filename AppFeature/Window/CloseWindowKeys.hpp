#pragma once

#include <QKeySequence>
#include <QList>

class QAction;
class QWidget;

namespace ormivale {

// Has `window` close on its close keys (see closeWindowKeys), and on `more`, while it is the
// active window. The action is the window's child; a window that has one already keeps it.
QAction* addCloseWindowAction(QWidget& window, const QList<QKeySequence>& more = {},
                              const QList<QKeySequence>& platformClose = QKeySequence::keyBindings(QKeySequence::Close));

} // namespace ormivale
