#include "AppFeature/Map/MapAccessibility.hpp"

#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Map/MapAccessibilityModel.hpp"
#include "AppFeature/Map/TreemapView.hpp"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>

#include <memory>
#include <vector>

namespace ormivale {

namespace {

class MapAccessible;

// One child of the map: a listed item, the available space or the summary of the others. It
// reads its element from the map's model each time, so it never holds outdated texts.
class MapElementAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MapElementAccessible(TreemapView* view, int index) : view_(view), index_(index) {}

    bool isValid() const override { return view_ && index_ < int(view_->accessibilityModel().children.size()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        const auto* element = this->element();
        if (!element) return {};
        switch (kind) {
        case QAccessible::Name: return element->name;
        case QAccessible::Value: return element->value;
        case QAccessible::Help: return element->hint;
        // A screen reader reads a list item's name and description, never its value: the size and
        // kind go first in the description.
        case QAccessible::Description:
            if (element->value.isEmpty()) return element->hint;
            return element->hint.isEmpty() ? element->value : element->value + QStringLiteral(". ") + element->hint;
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        const auto* element = this->element();
        if (!element) return {};
        const QRect local = element->frame.toAlignedRect();
        return QRect(view_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override {
        const auto* element = this->element();
        return element && element->path ? QAccessible::ListItem : QAccessible::StaticText;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        const auto* element = this->element();
        if (!element) {
            state.invalid = true;
            return state;
        }
        if (element->path) {
            state.focusable = true;
            state.focused = view_->accessibilityFocus() == element->path;
            state.selectable = true;
            const auto selection = view_->store().state().selection();
            state.selected = selection == element->path;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override {
        const auto* element = this->element();
        if (!element || !element->path) return {};
        return {pressAction(), setFocusAction()};
    }
    void doAction(const QString& name) override {
        const auto* element = this->element();
        if (!element || !element->path) return;
        const IndexPath path = *element->path;
        if (name == pressAction()) view_->store().send(Explorer::AccessibilityItemActivated{path});
        else if (name == setFocusAction()) view_->accessibilityFocusMoved(path);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // The child's element, or none once the map has fewer children.
    const MapAccessibilityModel::Element* element() const {
        if (!view_) return nullptr;
        const auto& children = view_->accessibilityModel().children;
        return index_ < int(children.size()) ? &children[size_t(index_)] : nullptr;
    }

private:
    QPointer<TreemapView> view_;
    int index_;
};

// The map itself: a container named after the zoomed folder, its value the selection, its
// actions the lock and the commands that can run now.
class MapAccessible final : public QAccessibleWidget {
public:
    explicit MapAccessible(TreemapView* view) : QAccessibleWidget(view, QAccessible::Canvas) {}
    ~MapAccessible() override {
        for (const QAccessible::Id id : children_) QAccessible::deleteAccessibleInterface(id);
    }

    TreemapView* view() const { return static_cast<TreemapView*>(widget()); }

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
        case QAccessible::Name: return view()->accessibilityModel().label;
        case QAccessible::Value:
        case QAccessible::Description: return view()->accessibilityModel().value;
        default: return QAccessibleWidget::text(kind);
        }
    }

    int childCount() const override { return int(view()->accessibilityModel().children.size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // Children are made on demand and kept for the map's life; each reads its element by index.
        while (int(children_.size()) <= index)
            children_.push_back(QAccessible::registerAccessibleInterface(
                new MapElementAccessible(view(), int(children_.size()))));
        return QAccessible::accessibleInterface(children_[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (size_t i = 0; i < children_.size(); ++i)
            if (QAccessible::accessibleInterface(children_[i]) == child) return i < size_t(childCount()) ? int(i) : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPointF local = view()->mapFromGlobal(QPoint(x, y));
        const auto& children = view()->accessibilityModel().children;
        for (size_t i = 0; i < children.size(); ++i)
            if (children[i].path && children[i].frame.contains(local)) return child(int(i));
        return nullptr;
    }

    QStringList actionNames() const override {
        QStringList names;
        for (const auto& action : view()->accessibilityModel().actions) names.push_back(action.name);
        return names;
    }
    void doAction(const QString& name) override {
        for (const auto& action : view()->accessibilityModel().actions)
            if (action.name == name) {
                const Explorer::Action chosen = action.action;
                view()->store().send(chosen);
                return;
            }
    }

    // The child showing the item at `path`, or none.
    QAccessibleInterface* childFor(const IndexPath& path) const {
        const auto& children = view()->accessibilityModel().children;
        for (size_t i = 0; i < children.size(); ++i)
            if (children[i].path == path) return child(int(i));
        return nullptr;
    }

private:
    mutable std::vector<QAccessible::Id> children_;
};

QAccessibleInterface* mapAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("ormivale::TreemapView") && object && object->isWidgetType())
        return new MapAccessible(static_cast<TreemapView*>(object));
    return nullptr;
}

} // namespace

void installMapAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(mapAccessibleFactory);
        return true;
    }();
    (void)installed;
}

void mapAccessibilityChanged(TreemapView* view, const MapAccessibilityModel& before) {
    const MapAccessibilityModel& now = view->accessibilityModel();
    const auto tell = [view](QAccessible::Event event) {
        QAccessibleEvent changed(view, event);
        QAccessible::updateAccessibility(&changed);
    };
    if (now.label != before.label) tell(QAccessible::NameChanged);
    if (now.value != before.value) tell(QAccessible::DescriptionChanged);
    if (now.children != before.children) tell(QAccessible::ObjectReorder);
}

void mapAccessibilityFocusFollowed(TreemapView* view) {
    // Sent whether or not a bridge is listening yet: Qt drops the event when none is, and one
    // event per move costs nothing.
    if (!view->accessibilityFocus()) return;
    auto* map = static_cast<MapAccessible*>(QAccessible::queryAccessibleInterface(view));
    if (!map) return;
    if (QAccessibleInterface* child = map->childFor(*view->accessibilityFocus())) {
        QAccessibleEvent focused(child, QAccessible::Focus);
        QAccessible::updateAccessibility(&focused);
    }
}

} // namespace ormivale
