#include "AppFeature/Map/MapAccessibility.hpp"

#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Map/MapAccessibilityModel.hpp"
#include "AppFeature/Map/TreemapView.hpp"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ormivale {

namespace {

class MapAccessible;

// One child of the map: a listed item, the available space or the summary of the others. It
// stands for what its element stands for (an item by its file path), not for a place in the list
// that another item takes next, so that each move of the focus names an object of its own. It
// reads its element from the map's model each time, so it never holds outdated texts.
class MapElementAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MapElementAccessible(TreemapView* view, std::string identity) : view_(view), identity_(std::move(identity)) {}

    bool isValid() const override { return element() != nullptr; }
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
            // Only one object has the focus: once the keyboard is elsewhere, the item the map's
            // cursor is on is no longer it.
            state.focused = view_->hasFocus() && view_->accessibilityFocus() == element->path;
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
        else if (name == setFocusAction()) {
            // The item has the focus only while the map has the keyboard.
            view_->setFocus(Qt::OtherFocusReason);
            view_->accessibilityFocusMoved(path);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // The element standing for the same thing in the map's model now, or none once the map no
    // longer lists it.
    const MapAccessibilityModel::Element* element() const {
        if (!view_) return nullptr;
        const auto& children = view_->accessibilityModel().children;
        const auto found = std::find_if(children.begin(), children.end(), [&](const auto& element) {
            return element.identity == identity_;
        });
        return found == children.end() ? nullptr : &*found;
    }

private:
    QPointer<TreemapView> view_;
    std::string identity_;
};

// The map itself: a container named after the zoomed folder, its value the selection, its
// actions the lock and the commands that can run now.
class MapAccessible final : public QAccessibleWidget {
public:
    explicit MapAccessible(TreemapView* view) : QAccessibleWidget(view, QAccessible::Canvas) {}
    ~MapAccessible() override {
        for (const auto& [identity, id] : children_) QAccessible::deleteAccessibleInterface(id);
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
        // Made on demand and kept while the map lists what they stand for, and a while after.
        const std::string& identity = view()->accessibilityModel().children[size_t(index)].identity;
        const auto known = children_.find(identity);
        if (known != children_.end()) return QAccessible::accessibleInterface(known->second);
        const QAccessible::Id id = QAccessible::registerAccessibleInterface(new MapElementAccessible(view(), identity));
        children_.emplace(identity, id);
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto& children = view()->accessibilityModel().children;
        for (size_t i = 0; i < children.size(); ++i) {
            const auto known = children_.find(children[i].identity);
            if (known != children_.end() && QAccessible::accessibleInterface(known->second) == child) return int(i);
        }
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

    // Lets go of the children that stand for what the map no longer lists once there are more
    // of them than the map lists at a time, as each arrow move and zoom may leave some behind;
    // until then a reader still holding one finds it there, reading as gone.
    void forgetUnlisted() {
        std::unordered_set<std::string_view> listed;
        for (const auto& element : view()->accessibilityModel().children) listed.insert(element.identity);
        std::vector<std::string> unlisted;
        for (const auto& [identity, id] : children_)
            if (!listed.contains(identity)) unlisted.push_back(identity);
        if (unlisted.size() <= size_t(Explorer::State::accessibleItemLimit)) return;
        for (const std::string& identity : unlisted) {
            QAccessible::deleteAccessibleInterface(children_.at(identity));
            children_.erase(identity);
        }
    }

private:
    mutable std::unordered_map<std::string, QAccessible::Id> children_;
};

std::function<void(QAccessibleEvent&)>& listener() {
    static std::function<void(QAccessibleEvent&)> told;
    return told;
}

void tell(QAccessibleEvent& event) {
    if (listener()) listener()(event);
    QAccessible::updateAccessibility(&event);
}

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
    const auto tellOf = [view](QAccessible::Event event) {
        QAccessibleEvent changed(view, event);
        tell(changed);
    };
    if (now.label != before.label) tellOf(QAccessible::NameChanged);
    if (now.value != before.value) tellOf(QAccessible::DescriptionChanged);
    if (now.children != before.children) {
        tellOf(QAccessible::ObjectReorder);
        if (auto* map = static_cast<MapAccessible*>(QAccessible::queryAccessibleInterface(view))) map->forgetUnlisted();
    }
}

void mapAccessibilityFocusFollowed(TreemapView* view) {
    // Sent whether or not a bridge is listening yet: Qt drops the event when none is, and one
    // event per move costs nothing.
    auto* map = static_cast<MapAccessible*>(QAccessible::queryAccessibleInterface(view));
    if (!map) return;
    // No child stands for the zoomed folder itself, nor for no item: the map does, its value
    // naming the selection.
    QAccessibleInterface* child = view->accessibilityFocus() ? map->childFor(*view->accessibilityFocus()) : nullptr;
    QAccessibleEvent focused(child ? child : map, QAccessible::Focus);
    tell(focused);
}

void setMapAccessibilityListener(std::function<void(QAccessibleEvent&)> told) { listener() = std::move(told); }

} // namespace ormivale
