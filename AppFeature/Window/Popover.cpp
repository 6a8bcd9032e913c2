#include "AppFeature/Window/Popover.hpp"

#include "AppFeature/Text/HeadingLabel.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QVariant>

#include <algorithm>

namespace ormivale {
namespace {

constexpr const char* popoverOfOpenerProperty = "ormivalePopoverOfOpener";

Popover* popoverOpenedBy(const QObject* opener) {
    return qobject_cast<Popover*>(opener->property(popoverOfOpenerProperty).value<QObject*>());
}

// A button's title as spoken: mnemonic ampersands dropped, "&&" read as one.
QString spokenButtonTitle(const QString& title) {
    QString spoken;
    spoken.reserve(title.size());
    for (qsizetype index = 0; index < title.size(); ++index) {
        if (title[index] == u'&') {
            if (index + 1 < title.size() && title[index + 1] == u'&') {
                spoken += u'&';
                ++index;
            }
            continue;
        }
        spoken += title[index];
    }
    return spoken;
}

// The popover as a dialog under its opener, named by its heading.
class PopoverAccessible final : public QAccessibleWidget {
public:
    explicit PopoverAccessible(Popover* popover) : QAccessibleWidget(popover, QAccessible::Dialog) {}

    QAccessibleInterface* parent() const override {
        if (QAbstractButton* opener = popover()->opener()) return QAccessible::queryAccessibleInterface(opener);
        return QAccessibleWidget::parent();
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) return popover()->heading();
        if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty())
            return popover()->explanation();
        return QAccessibleWidget::text(kind);
    }

private:
    Popover* popover() const { return static_cast<Popover*>(widget()); }
};

// The button that opens a popover, holding it as its child while it shows, as a menu button
// holds its open menu. Pressing it clicks it once.
class PopoverOpenerAccessible final : public QAccessibleWidget {
public:
    explicit PopoverOpenerAccessible(QAbstractButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return spokenButtonTitle(button()->text());
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        state.expanded = shownPopover() != nullptr;
        state.collapsed = !state.expanded;
        return state;
    }
    int childCount() const override { return QAccessibleWidget::childCount() + (shownPopover() ? 1 : 0); }
    QAccessibleInterface* child(int index) const override {
        if (Popover* popover = shownPopover(); popover && index == QAccessibleWidget::childCount())
            return QAccessible::queryAccessibleInterface(popover);
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (Popover* popover = shownPopover(); popover && child && child->object() == popover)
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }
    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name != pressAction()) return QAccessibleWidget::doAction(name);
        if (widget()->isEnabled()) button()->click();
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    Popover* shownPopover() const {
        Popover* popover = popoverOpenedBy(widget());
        return popover && popover->isVisible() ? popover : nullptr;
    }
};

QAccessibleInterface* popoverAccessibleFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (auto* popover = qobject_cast<Popover*>(object)) return new PopoverAccessible(popover);
    if (auto* button = qobject_cast<QAbstractButton*>(object); button && popoverOpenedBy(button))
        return new PopoverOpenerAccessible(button);
    return nullptr;
}

bool takesTabFocus(const QWidget& widget) { return (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus; }

} // namespace

Popover::Popover(QWidget* parent, QAbstractButton* opener, std::function<void()> closedByUser)
    : QFrame(parent, Qt::Popup), opener_(opener), closedByUser_(std::move(closedByUser)) {
    static const bool installed = [] {
        QAccessible::installFactory(popoverAccessibleFactory);
        return true;
    }();
    (void)installed;
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    if (opener) {
        opener->setProperty(popoverOfOpenerProperty, QVariant::fromValue(static_cast<QObject*>(this)));
        // A screen reader may have asked for the button before it opened anything: it is read
        // again as the opener it now is.
        if (QAccessible::isActive()) {
            QAccessibleInterface* read = QAccessible::queryAccessibleInterface(opener);
            if (read && !dynamic_cast<PopoverOpenerAccessible*>(read))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(read));
        }
    }
}

Popover::~Popover() {
    if (opener_) opener_->setProperty(popoverOfOpenerProperty, QVariant());
}

QAbstractButton* Popover::opener() const { return opener_; }

QString Popover::heading() const {
    for (const HeadingLabel* heading : findChildren<HeadingLabel*>())
        if (heading->isVisibleTo(this)) return heading->text();
    return {};
}

QString Popover::explanation() const {
    for (const HeadingLabel* heading : findChildren<HeadingLabel*>()) {
        if (!heading->isVisibleTo(this)) continue;
        const QLayout* column = heading->parentWidget() ? heading->parentWidget()->layout() : nullptr;
        const int at = column ? column->indexOf(heading) : -1;
        const QLayoutItem* next = at >= 0 ? column->itemAt(at + 1) : nullptr;
        const auto* text = next ? qobject_cast<const QLabel*>(next->widget()) : nullptr;
        return text && !qobject_cast<const HeadingLabel*>(text) && text->isVisibleTo(this) ? text->text() : QString();
    }
    return {};
}

QPoint Popover::placement(const QRect& anchor, const QSize& size, const QRect& window, const QRect& available) {
    constexpr int gap = 4;
    QPoint at(anchor.left(), anchor.top() - size.height() - gap);
    if (at.y() < available.top()) at.setY(anchor.bottom() + 1 + gap);
    // Taller than the room on either side: as far up as the screen lets it, never off its bottom.
    if (at.y() + size.height() > available.bottom() + 1) at.setY(available.bottom() + 1 - size.height());
    at.setY(std::max(at.y(), available.top()));
    // A control near the window's right edge: the popover ends there rather than hanging past it.
    at.setX(std::max(std::min(at.x(), window.right() + 1 - size.width()), window.left()));
    at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() + 1 - size.width())));
    return at;
}

void Popover::showAt(QWidget* anchor) {
    anchor_ = anchor;
    adjustSize();
    place();
    show();
    focusFirstControl();
}

void Popover::focusFirstControl() {
    // The popup holds the keyboard while it shows: the focus goes where Tab would first stop in
    // it, or to the popover itself when nothing in it takes the focus, so that a screen reader
    // says where the person is.
    for (QWidget* next = nextInFocusChain(); next && next != this; next = next->nextInFocusChain())
        if (isAncestorOf(next) && takesTabFocus(*next) && next->isEnabled() && next->isVisibleTo(this)) {
            next->setFocus(Qt::PopupFocusReason);
            return;
        }
    setFocus(Qt::PopupFocusReason);
}

void Popover::place() {
    if (!anchor_) return;
    const QScreen* screen = anchor_->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
    const QWidget* window = anchor_->window();
    move(placement(QRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size()), size(),
                   QRect(window->mapToGlobal(QPoint(0, 0)), window->size()), available));
}

void Popover::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // What it shows may grow once read (the hidden space): it stays on the screen.
    if (isVisible()) place();
}

void Popover::dismiss() {
    if (!isVisible()) return;
    isDismissing_ = true;
    hide();
    isDismissing_ = false;
}

void Popover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // The keyboard was the popover's while it showed: it goes back to the button that opened it.
    if (opener_ && opener_->isVisible() && opener_->isEnabled()) opener_->setFocus(Qt::PopupFocusReason);
    if (!isDismissing_ && closedByUser_) closedByUser_();
}

} // namespace ormivale
