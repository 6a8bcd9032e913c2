#include "Ormivale/Shell/StoreExplorerHost.hpp"

#include "AppFeature/Explorer/Explorer.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Map/PathBar.hpp"
#include "AppFeature/Map/TreemapView.hpp"
#include "AppFeature/Runtime/QtMainExecutor.hpp"
#include "Architecture/Store/Store.hpp"

#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QVBoxLayout>

namespace ormivale {
namespace {

// The main window around the map: it tells the explorer when it becomes active or inactive,
// which decides whether live refreshes run now or wait.
class ExplorerMainWindow : public QMainWindow {
public:
    explicit ExplorerMainWindow(ExplorerViewStore store) : store_(std::move(store)) {
        setWindowTitle(QStringLiteral("Ormivale"));
        resize(1040, 680);
        setMinimumSize(640, 420);
        auto* content = new QWidget(this);
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(new PathBar(store_, content));
        auto* map = new TreemapView(store_, content);
        layout->addWidget(map, 1);
        setCentralWidget(content);
        map->setFocus();
    }

protected:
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
    ExplorerViewStore store_;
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

    void openMainWindow() override {
        if (!window_) {
            window_ = new ExplorerMainWindow(ExplorerViewStore::of(store_));
            window_->setAttribute(Qt::WA_DeleteOnClose);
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
};

} // namespace

std::unique_ptr<ExplorerHost> makeStoreExplorerHost() { return std::make_unique<StoreExplorerHost>(); }

} // namespace ormivale
