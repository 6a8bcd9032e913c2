#include "Ormivale/Shell/StoreExplorerHost.hpp"

#include "AppFeature/Explorer/Explorer.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Map/PathBar.hpp"
#include "AppFeature/Map/TreemapView.hpp"
#include "AppFeature/Runtime/QtMainExecutor.hpp"
#include "AppFeature/Text/DisplayText.hpp"
#include "Architecture/Store/Store.hpp"
#include "OrmivaleCore/Foundation/Log.hpp"

#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QVBoxLayout>

namespace ormivale {
namespace {

const Log log("Application");

// The main window around the map: it tells the explorer when it becomes active or inactive,
// which decides whether live refreshes run now or wait.
class ExplorerMainWindow : public QMainWindow {
public:
    explicit ExplorerMainWindow(ExplorerViewStore store) : store_(std::move(store)) {
        applyTitle();
        subscription_ = store_.observe([this] { applyTitle(); });
        resize(1040, 680);
        setMinimumSize(640, 420);
        auto* content = new QWidget(this);
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(new PathBar(store_, content));
        auto* map = new TreemapView(store_, content);
        map->installEventFilter(this);
        layout->addWidget(map, 1);
        setCentralWidget(content);
        map->setFocus();
        auto* closeWindow = new QAction(this);
        closeWindow->setShortcut(QKeySequence::Close);
        connect(closeWindow, &QAction::triggered, this, &QWidget::close);
        addAction(closeWindow);
    }

protected:
    // Notes the first drawing of each layout, which tests and people reading the log wait for.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && store_.state().geometry) {
            const TreemapGeometry* drawn = &**store_.state().geometry;
            if (drawn != lastDrawn_) {
                lastDrawn_ = drawn;
                QMetaObject::invokeMethod(this, [] { log.info("Map drawn"); }, Qt::QueuedConnection);
            }
        }
        return QMainWindow::eventFilter(watched, event);
    }

    void changeEvent(QEvent* event) override {
        QMainWindow::changeEvent(event);
        if (event->type() != QEvent::ActivationChange) return;
        const bool active = isActiveWindow();
        // Never sent from inside a store notification: the event loop delivers it.
        QMetaObject::invokeMethod(
            this, [send = store_.send, active] { send(Explorer::WindowActivityChanged{active}); },
            Qt::QueuedConnection);
    }

private:
    // Linux has no window subtitle: it joins the title.
    void applyTitle() {
        const auto& state = store_.state();
        const std::string subtitle = state.windowSubtitle();
        std::string title = state.windowTitle();
        if (!subtitle.empty()) title += "  ·  " + subtitle;
        setWindowTitle(displayText(title));
    }

    ExplorerViewStore store_;
    Subscription subscription_;
    const TreemapGeometry* lastDrawn_ = nullptr;
};

class StoreExplorerHost final : public ExplorerHost {
public:
    StoreExplorerHost()
        : store_(Explorer::State{}, Explorer::liveValue(), std::make_shared<QtMainExecutor>()) {}

    ~StoreExplorerHost() override {
        // The window's views hold the store; they go first.
        delete window_.data();
    }

    void send(const ShellAction& action) override {
        std::visit([this](const auto& value) { store_.send(explorerAction(value)); }, action.value);
    }

    void setApplicationMenus(std::function<void(QMenuBar&)> fill) override { fillMenus_ = std::move(fill); }

    std::optional<ExplorerViewStore> viewStore() override { return ExplorerViewStore::of(store_); }
    QWidget* mainWindow() override { return window_.data(); }

    void openMainWindow() override {
        if (!window_) {
            window_ = new ExplorerMainWindow(ExplorerViewStore::of(store_));
            window_->setAttribute(Qt::WA_DeleteOnClose);
            if (fillMenus_) fillMenus_(*window_->menuBar());
        }
        window_->show();
        window_->raise();
        window_->activateWindow();
    }

private:
    static Explorer::Action explorerAction(const ShellAction::AppLaunched&) { return Explorer::AppLaunched{}; }
    static Explorer::Action explorerAction(const ShellAction::FolderChosen& chosen) {
        return Explorer::FolderChosen{chosen.folder};
    }
    static Explorer::Action explorerAction(const ShellAction::SavedScanFileChosen& chosen) {
        return Explorer::SavedScanFileChosen{chosen.file};
    }
    static Explorer::Action explorerAction(const ShellAction::URLsDropped& dropped) {
        return Explorer::URLsDropped{dropped.urls};
    }

    Store<Explorer> store_;
    QPointer<QMainWindow> window_;
    std::function<void(QMenuBar&)> fillMenus_;
};

} // namespace

std::unique_ptr<ExplorerHost> makeStoreExplorerHost() { return std::make_unique<StoreExplorerHost>(); }

} // namespace ormivale
