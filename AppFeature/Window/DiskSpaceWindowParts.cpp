/*
 * Supplies the factories through which the explorer window creates its disk-space views. Each
 * factory takes the explorer's store and a parent: two narrow the store to the feature's own and
 * hand it to the view, while the space-back one wraps its view in a panel that observes the whole
 * store and pushes new measurements into it.
 */
#include "AppFeature/Window/DiskSpaceWindowParts.hpp"

#include "AppFeature/DiskSpace/FullDiskAccessGuideView.hpp"
#include "AppFeature/DiskSpace/HiddenSpaceView.hpp"
#include "AppFeature/DiskSpace/SpaceBackView.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Services/AccessibilityAnnouncer.hpp"
#include "AppFeature/Window/ExplorerChildStores.hpp"
#include "AppFeature/Window/ExplorerWindowParts.hpp"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

#include <optional>
#include <tuple>

namespace ormivale {
namespace {

// The space-back popover's content: the measurement of the locked item, kept current as the
// store changes; the status bar shows the popover only while there is one.
class SpaceBackPanel final : public QWidget {
public:
    SpaceBackPanel(ExplorerViewStore store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Blank values until the first apply() that finds a measurement.
        view_ = new SpaceBackView(std::string(), 0, SpaceBack{}, this);
        layout->addWidget(view_);
        observation_ = store_.observe([this] { apply(); });
        // Shows the present state without waiting for the store to change.
        apply();
    }

private:
    void apply() {
        const Explorer::State& state = store_.state();
        const auto node = state.selectedNode();
        if (!node) return;
        const auto measured = state.spaceBackOf(*node);
        if (!measured) return; // a closing popover keeps what it showed
        auto shown = std::tuple(node->name(), node->size(), *measured);
        // The store also changes for reasons that leave this measurement alone; comparing name,
        // size and measurement spares the view those updates.
        if (shown_ == shown) return;
        shown_ = shown;
        view_->setMeasurement(std::get<0>(shown), std::get<1>(shown), std::get<2>(shown));
    }

    ExplorerViewStore store_;
    SpaceBackView* view_ = nullptr;
    std::optional<std::tuple<std::string, int64_t, SpaceBack>> shown_;
    // Members are destroyed in reverse order, so as the last one this goes before the store, view
    // and values that its callback uses.
    Subscription observation_;
};

} // namespace

void addDiskSpaceParts(ExplorerWindowParts& parts) {
    parts.hiddenSpace = [](ExplorerViewStore store, QWidget* parent) -> QWidget* {
        return new HiddenSpaceView(hiddenSpaceViewStore(std::move(store)), HiddenSpaceView::defaultMaxHeight, parent);
    };
    parts.spaceBack = [](ExplorerViewStore store, QWidget* parent) -> QWidget* {
        return new SpaceBackPanel(std::move(store), parent);
    };
    parts.fullDiskAccessGuide = [](ExplorerViewStore store, QWidget* parent) -> QWidget* {
        auto* view = new FullDiskAccessGuideView(fullDiskAccessGuideViewStore(std::move(store)), QApplication::windowIcon(),
                                                 {}, parent);
        // Qt tells of no reduced-motion preference, and no setting holds one yet.
        view->setEnvironment({[] { return false; },
                              [guide = QPointer<QWidget>(view)](const std::string& message) {
                                  // The callback may be called after the view is gone, and then
                                  // says nothing. The window is looked up for each message, so a
                                  // view moved to another window announces there.
                                  if (guide) AccessibilityAnnouncer::announceIn(*guide->window(), message);
                              }});
        return view;
    };
}

} // namespace ormivale
