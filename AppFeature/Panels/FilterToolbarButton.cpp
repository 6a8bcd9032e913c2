#include "AppFeature/Panels/FilterToolbarButton.hpp"

#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Panels/MenuBarModel.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <vector>

namespace ormivale {
namespace {

// Three lines narrowing downwards in a circle, filled while a filter is on; drawn, so it needs
// no icon theme. In the filled circle the lines are cut out, so the toolbar shows through them
// in either appearance.
QIcon filterIcon(const QColor& colour, bool isOn, int side) {
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(side / 12.0, side / 12.0, side - side / 6.0, side - side / 6.0);
    if (isOn) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(circle);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
    } else {
        painter.setPen(QPen(colour, side / 12.0));
        painter.drawEllipse(circle);
    }
    painter.setPen(QPen(colour, side / 9.0, Qt::SolidLine, Qt::RoundCap));
    const double centre = side / 2.0;
    const double spans[] = {0.26, 0.17, 0.08};
    for (int line = 0; line < 3; ++line) {
        const double y = centre + (line - 1) * side * 0.18;
        painter.drawLine(QPointF(centre - side * spans[line], y), QPointF(centre + side * spans[line], y));
    }
    return QIcon(pixmap);
}

// Qt reads a button that pops its menu up at once as a button with no menu in it: the menu
// is no child of anything a screen reader reaches, and the button's Show Menu does nothing.
// Here the open menu is the button's child, as a menu of the menu bar is its item's, and Show
// Menu opens it.
class MenuButtonAccessible final : public QAccessibleWidget {
public:
    explicit MenuButtonAccessible(QToolButton* button) : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        state.expanded = menu() && menu()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }
    int childCount() const override { return menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && menu() ? QAccessible::queryAccessibleInterface(menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && menu() && child->object() == menu() ? 0 : -1;
    }
    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) names << showMenuAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name != showMenuAction()) return QAccessibleWidget::doAction(name);
        // The menu runs its own event loop: the caller gets its answer first.
        if (widget()->isEnabled())
            QMetaObject::invokeMethod(button(), &QToolButton::showMenu, Qt::QueuedConnection);
    }

private:
    QToolButton* button() const { return static_cast<QToolButton*>(widget()); }
    QMenu* menu() const { return button()->menu(); }
};

QAccessibleInterface* filterButtonAccessibleFactory(const QString&, QObject* object) {
    if (auto* button = dynamic_cast<FilterToolbarButton*>(object)) return new MenuButtonAccessible(button);
    return nullptr;
}

} // namespace

struct FilterToolbarButton::Parts {
    ExplorerViewStore store;
    Subscription observation;
    QMenu* menu = nullptr;
    std::optional<bool> isOn;
    // The entries the menu shows, each with its action (none for a separator).
    std::vector<MenuEntry> entries;
    std::vector<QAction*> actions;
};

FilterToolbarButton::FilterToolbarButton(ExplorerViewStore store, QWidget* parent)
    : QToolButton(parent), d_(std::make_unique<Parts>()) {
    static const bool installed = [] {
        QAccessible::installFactory(filterButtonAccessibleFactory);
        return true;
    }();
    (void)installed;
    d_->store = std::move(store);
    setText(QStringLiteral("Filter"));
    setAccessibleName(QStringLiteral("Filter"));
    setToolTip(QString::fromUtf8(filterButtonToolTip));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setPopupMode(QToolButton::InstantPopup);
    d_->menu = new QMenu(this);
    // The choices are read when the menu opens, so they always show the state of that moment.
    connect(d_->menu, &QMenu::aboutToShow, this, [this] { fillMenu(); });
    // A choice closes the menu however it was made: a click closes it before the choice acts,
    // assistive technology's press of an item does not.
    connect(d_->menu, &QMenu::triggered, d_->menu, &QMenu::close);
    setMenu(d_->menu);
    apply();
    d_->observation = d_->store.observe([this] { apply(); });
}

FilterToolbarButton::~FilterToolbarButton() = default;

bool FilterToolbarButton::showsFiltersOn() const { return d_->isOn.value_or(false); }

void FilterToolbarButton::apply() {
    const Explorer::State& state = d_->store.state();
    setEnabled(state.root.has_value());
    if (d_->menu->isVisible()) followFilters();
    const bool isOn = state.hasFilters();
    if (d_->isOn == isOn) return;
    d_->isOn = isOn;
    // Drawn large, in the enabled colour whatever the state now; the toolbar scales it and
    // greys it while disabled.
    setIcon(filterIcon(palette().color(QPalette::Active, QPalette::ButtonText), isOn, 24));
    setAccessibleDescription(isOn ? QStringLiteral("On") : QStringLiteral("Off"));
}

void FilterToolbarButton::fillMenu() {
    d_->menu->clear();
    for (QActionGroup* old : d_->menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly)) delete old;
    d_->entries = filterMenuEntries(d_->store.state());
    d_->actions.clear();
    // Each section's choices exclude one another: a radio group.
    QActionGroup* choice = nullptr;
    const std::vector<QString> texts = menuActionTexts(d_->entries);
    for (size_t index = 0; index < d_->entries.size(); ++index) {
        const MenuEntry& entry = d_->entries[index];
        QAction* added = nullptr;
        switch (entry.kind) {
        case MenuEntry::Kind::separator:
            d_->menu->addSeparator();
            choice = nullptr;
            break;
        case MenuEntry::Kind::section:
            d_->menu->addSection(entry.title);
            choice = new QActionGroup(d_->menu);
            choice->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
            break;
        case MenuEntry::Kind::submenu: break;
        case MenuEntry::Kind::item: {
            added = d_->menu->addAction(texts[index]);
            added->setEnabled(entry.isEnabled);
            added->setCheckable(entry.isChecked.has_value());
            added->setChecked(entry.isChecked.value_or(false));
            if (choice && entry.isChecked) choice->addAction(added);
            connect(added, &QAction::triggered, this, [this, sent = entry.action] {
                if (sent) d_->store.send(*sent);
                // A checkable item checked itself: the state decides its check.
                if (d_->menu->isVisible()) followFilters();
            });
            break;
        }
        }
        d_->actions.push_back(added);
    }
}

void FilterToolbarButton::followFilters() {
    std::vector<MenuEntry> entries = filterMenuEntries(d_->store.state());
    // The filters' entries keep their shape; the menu is made anew when it next opens.
    if (entries.size() != d_->entries.size()) return;
    // Only `triggered` sends: setting a check sends nothing, and the radio groups hear of it.
    for (size_t index = 0; index < entries.size(); ++index) {
        QAction* action = d_->actions[index];
        if (!action) continue;
        action->setEnabled(entries[index].isEnabled);
        action->setChecked(entries[index].isChecked.value_or(false));
    }
    d_->entries = std::move(entries);
}

void FilterToolbarButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        d_->isOn.reset();
        apply();
    }
}

} // namespace ormivale
