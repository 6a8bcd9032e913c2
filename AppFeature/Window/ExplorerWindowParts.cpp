#include "AppFeature/Window/ExplorerWindowParts.hpp"

#include "AppFeature/DiskSpace/ChildViewStore.hpp"
#include "AppFeature/DiskSpace/FullDiskAccessGuideView.hpp"
#include "AppFeature/DiskSpace/HiddenSpaceView.hpp"
#include "AppFeature/DiskSpace/SpaceBackView.hpp"
#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Panels/PanelParts.hpp"
#include "AppFeature/Portrait/DiskPortraitSheetView.hpp"

#include <QApplication>
#include <QVBoxLayout>

namespace ormivale {
namespace {

// The space-back popover's content: the measurement of the selected item, kept up to date while
// the explorer measures again (another item, or the same one after a rescan).
class SelectedSpaceBack final : public QWidget {
public:
    SelectedSpaceBack(ExplorerViewStore store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = new SpaceBackView(std::string(), 0, SpaceBack{}, this);
        layout->addWidget(view_);
        subscription_ = store_.observe([this] { apply(); });
        apply();
    }

private:
    void apply() {
        const Explorer::State& state = store_.state();
        const auto node = state.selectedNode();
        if (!node) return;
        const auto measured = state.spaceBackOf(*node);
        if (!measured) return;
        if (shown_ && shown_->first == node->url() && shown_->second == *measured) return;
        shown_ = std::pair{node->url(), *measured};
        view_->setMeasurement(node->name(), node->size(), *measured);
    }

    ExplorerViewStore store_;
    SpaceBackView* view_;
    std::optional<std::pair<URL, SpaceBack>> shown_;
    Subscription subscription_;
};

} // namespace

ExplorerWindowParts ExplorerWindowParts::standard() {
    ExplorerWindowParts parts;
    addPanelParts(parts);
    parts.portraitSheet = [](ExplorerViewStore store, QWidget* parent) -> QWidget* {
        return new DiskPortraitSheetView(std::move(store), parent);
    };
    parts.hiddenSpace = [](ExplorerViewStore store, QWidget* parent) -> QWidget* {
        return new HiddenSpaceView(hiddenSpaceViewStore(std::move(store)), HiddenSpaceView::defaultMaxHeight, parent);
    };
    parts.spaceBack = [](ExplorerViewStore store, QWidget* parent) -> QWidget* {
        return new SelectedSpaceBack(std::move(store), parent);
    };
    parts.fullDiskAccessGuide = [](ExplorerViewStore store, QWidget* parent) -> QWidget* {
        return new FullDiskAccessGuideView(fullDiskAccessGuideViewStore(std::move(store)), QApplication::windowIcon(),
                                           FullDiskAccessGuideView::Environment{}, parent);
    };
    return parts;
}

} // namespace ormivale
