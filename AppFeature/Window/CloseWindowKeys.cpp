/*
 * Gives a window one shared action that closes it, found again by its object name on later calls.
 */
#include "AppFeature/Window/CloseWindowKeys.hpp"

#include "AppFeature/Help/HelpShortcut.hpp"

#include <QAction>
#include <QWidget>

namespace ormivale {

QAction* addCloseWindowAction(QWidget& window, const QList<QKeySequence>& more,
                              const QList<QKeySequence>& platformClose) {
    static const char* const name = "closeWindow";
    // Direct children only, or a nested window's action would pass for this one. When one is
    // found, the keys of this call are ignored.
    if (auto* existing = window.findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly)) return existing;
    QList<QKeySequence> keys = closeWindowKeys(platformClose);
    for (const QKeySequence& key : more)
        if (!keys.contains(key)) keys.append(key);
    auto* close = new QAction(&window);
    close->setObjectName(QLatin1String(name));
    close->setShortcuts(keys);
    close->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(close, &QAction::triggered, &window, &QWidget::close);
    // Being a child is not enough: the shortcut works only once the action is added to a widget.
    window.addAction(close);
    return close;
}

} // namespace ormivale
