#include "AppFeature/Demo/QtDemoDriver.hpp"

#include "AppFeature/Map/TreemapView.hpp"
#include "AppFeature/Text/MenuMnemonics.hpp"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

// Qt Gui's entry for a key event as the window system reports one: it goes through shortcut
// handling and then to the window's focus widget. Exported by Qt Gui; Qt Test reaches it the same way.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                                    const QString& text = QString(), bool autorepeat = false, ushort count = 1);

namespace ormivale {
namespace {

constexpr int menuInset = 16;

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

} // namespace

QtDemoDriver::QtDemoDriver(std::function<QWidget*()> mainWindow)
    : mainWindow_(std::move(mainWindow)), openMenu_(std::make_unique<OpenMenu>()) {}

QtDemoDriver::~QtDemoDriver() = default;

bool QtDemoDriver::isPanel(const QWidget& window) {
    switch (window.windowType()) {
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Popup:
    case Qt::Tool:
    case Qt::ToolTip:
    case Qt::SplashScreen:
        return true;
    default:
        return qobject_cast<const QDialog*>(&window) != nullptr;
    }
}

QWidget* QtDemoDriver::visibleMainWindow() const {
    QWidget* main = mainWindow_ ? mainWindow_() : nullptr;
    return main && main->isVisible() ? main : nullptr;
}

bool QtDemoDriver::chooseWindowToMakeKey() {
    chosen_ = visibleMainWindow();
    if (!chosen_) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && !isPanel(*window)) {
                chosen_ = window;
                break;
            }
        }
    }
    return chosen_ != nullptr;
}

bool QtDemoDriver::isChosenWindowKey() { return chosen_ && QApplication::activeWindow() == chosen_.data(); }

void QtDemoDriver::activateChosenWindow() {
    if (!chosen_) return;
    chosen_->show();
    chosen_->raise();
    chosen_->activateWindow();
}

QKeyCombination QtDemoDriver::keyCombination(const DemoScript::KeyPress& key) {
    using KeyPress = DemoScript::KeyPress;
    Qt::KeyboardModifiers modifiers;
    if (key.modifiers & KeyPress::shift) modifiers |= Qt::ShiftModifier;
    if (key.modifiers & KeyPress::option) modifiers |= Qt::AltModifier;
    if (key.modifiers & KeyPress::command) modifiers |= Qt::ControlModifier;
    // Control beside command is the Alt of Ctrl+Alt shortcuts; alone it is Ctrl.
    if (key.modifiers & KeyPress::control)
        modifiers |= (key.modifiers & KeyPress::command) ? Qt::AltModifier : Qt::ControlModifier;

    Qt::Key code = Qt::Key_unknown;
    switch (key.keyCode) {
    case 51: code = Qt::Key_Delete; break;
    case 53: code = Qt::Key_Escape; break;
    case 36: code = Qt::Key_Return; break;
    case 49: code = Qt::Key_Space; break;
    case 48: code = Qt::Key_Tab; break;
    default: {
        // Qt's codes of printable keys are their upper-case characters.
        const QString upper = fromUtf8(key.characters).toUpper();
        const uint codePoint = upper.isEmpty() ? 0 : upper.toUcs4().front();
        if (codePoint) code = static_cast<Qt::Key>(codePoint);
    }
    }
    return QKeyCombination(modifiers, code);
}

std::optional<std::string> QtDemoDriver::sendKey(const DemoScript::KeyPress& key) {
    // An open menu, then a sheet or an alert, takes the keys: the window under it would drop them
    // (without a window manager the sheet is not always made the active window).
    QWidget* target = QApplication::activePopupWidget();
    if (!target || !target->isVisible()) target = QApplication::activeModalWidget();
    if (!target || !target->isVisible()) target = QApplication::activeWindow();
    if (!target) target = visibleMainWindow();
    if (!target) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) {
                target = window;
                break;
            }
        }
    }
    if (!target || !target->windowHandle()) return "There\u2019s no window to press keys in.";

    const QKeyCombination combination = keyCombination(key);
    const QString text = fromUtf8(key.characters);
    QPointer<QWindow> window = target->windowHandle();
    // Queued, not delivered now: the event loop hands both over in order, after what waits already.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QMetaObject::invokeMethod(
            qApp,
            [window, type, combination, text] {
                if (window) qt_handleKeyEvent(window, type, combination.key(), combination.keyboardModifiers(), text);
            },
            Qt::QueuedConnection);
    }
    return std::nullopt;
}

bool QtDemoDriver::findMenuBarMenu(const std::vector<std::string>& titles) {
    found_.clear();
    auto* window = qobject_cast<QMainWindow*>(mainWindow_ ? mainWindow_() : nullptr);
    auto* menuBar = window ? qobject_cast<QMenuBar*>(window->menuWidget()) : nullptr;
    if (!menuBar) return false;
    QList<QAction*> actions = menuBar->actions();
    QMenu* current = nullptr;
    for (const std::string& title : titles) {
        const QString wanted = fromUtf8(title);
        const auto item = std::find_if(actions.begin(), actions.end(),
                                       [&](QAction* action) { return withoutMnemonic(action->text()) == wanted; });
        current = item == actions.end() ? nullptr : (*item)->menu();
        if (!current) return false;
        actions = current->actions();
    }
    found_ = current;
    return current != nullptr;
}

std::optional<std::string> QtDemoDriver::popUpFoundMenu() {
    QWidget* key = QApplication::activeWindow();
    if (!key || !found_) return "Ormivale has no window to open the menu in.";
    openMenu_->popUpLater({found_, key->mapToGlobal(QPoint(menuInset, menuInset))});
    return std::nullopt;
}

bool QtDemoDriver::isMenuOpen() { return openMenu_->menu() != nullptr; }

std::optional<std::string> QtDemoDriver::chooseMenuItem(const std::string& title) {
    QMenu* menu = openMenu_->menu();
    if (!menu) return "No menu is open. Add a right-click or open-menu step first.";
    const QString wanted = fromUtf8(title);
    QAction* chosen = nullptr;
    QStringList titles;
    for (QAction* action : menu->actions()) {
        const QString shown = withoutMnemonic(action->text());
        if (!chosen && !action->isSeparator() && shown == wanted) chosen = action;
        if (!shown.isEmpty() && !action->isSeparator()) titles << shown;
    }
    if (!chosen) return "The menu doesn\u2019t have " + title + ". It has " + titles.join(u", ").toStdString() + ".";
    if (!chosen->isEnabled()) return title + " is dimmed in the menu.";
    // The menu closes before the item acts, as when a person chooses it, so a dialog the item
    // opens never sits under an open menu. On a later turn: the step never waits inside a dialog.
    QMetaObject::invokeMethod(
        menu,
        [menu = QPointer<QMenu>(menu), action = QPointer<QAction>(chosen)] {
            if (menu) menu->close();
            if (action) action->trigger();
        },
        Qt::QueuedConnection);
    // Known closed at once, so a menu-item step right after this one finds no menu.
    menu->hide();
    return std::nullopt;
}

std::optional<std::string> QtDemoDriver::popUpShortcutMenu(Point point) {
    TreemapView* map = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        map = qobject_cast<TreemapView*>(window);
        if (!map) map = window->findChild<TreemapView*>();
        if (map) break;
    }
    if (!map || !map->window()->isVisible()) return "The map isn\u2019t in a window.";
    QWidget* window = map->window();
    const QPoint inMap = QPointF(point.x, point.y).toPoint();
    const QPoint inWindow = map->mapTo(window, inMap);
    QWidget* hit = window->childAt(inWindow);
    if (!hit) hit = window;
    // Up from the widget under the point to the first that has a shortcut menu there. Widgets
    // without one of their own leave the request to their parents, as Qt does.
    for (QWidget* widget = hit; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        const auto policy = widget->contextMenuPolicy();
        if (policy == Qt::PreventContextMenu) break;
        const bool supplies = policy == Qt::CustomContextMenu ||
                              (policy == Qt::ActionsContextMenu && !widget->actions().isEmpty()) ||
                              (policy == Qt::DefaultContextMenu && widget == map);
        if (!supplies) continue;
        const QPoint local = widget->mapFrom(window, inWindow);
        openMenu_->popUpContextMenuLater({widget, local, widget->mapToGlobal(local)});
        return std::nullopt;
    }
    return "The map has no shortcut menu at that point.";
}

} // namespace ormivale
