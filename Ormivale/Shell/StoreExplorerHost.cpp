#include "Ormivale/Shell/StoreExplorerHost.hpp"

#include "AppFeature/Explorer/Explorer.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Runtime/QtMainExecutor.hpp"
#include "AppFeature/Services/FolderPicker.hpp"
#include "AppFeature/Window/ExplorerWindow.hpp"
#include "Architecture/Store/Store.hpp"
#include "OrmivaleCore/Foundation/Log.hpp"

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <QPointer>

namespace ormivale {
namespace {

const Log log("Application");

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
    void setOpenHelp(std::function<void()> openHelp) override { openHelp_ = std::move(openHelp); }

    std::optional<ExplorerViewStore> viewStore() override { return ExplorerViewStore::of(store_); }

    void openMainWindow() override {
        if (!window_) {
            ExplorerWindow::Services services{FolderPicker::liveIsFolder, [this] {
                                                  if (openHelp_) openHelp_();
                                              }};
            window_ = new ExplorerWindow(ExplorerViewStore::of(store_), std::move(services), windowParts());
            window_->setAttribute(Qt::WA_DeleteOnClose);
            window_->resize(1040, 680);
            // Tests and people reading the log wait for the first drawing of each layout.
            window_->setMapDrawn([] { log.info("Map drawn"); });
            auto* closeWindow = new QAction(window_);
            closeWindow->setShortcut(QKeySequence::Close);
            QObject::connect(closeWindow, &QAction::triggered, window_, &QWidget::close);
            window_->addAction(closeWindow);
            if (fillMenus_) fillMenus_(*window_->menuBar());
        }
        window_->show();
        window_->raise();
        window_->activateWindow();
    }

private:
    // The panels, legends and sheets of the other features, where the window shows them.
    static ExplorerWindowParts windowParts() { return ExplorerWindowParts::standard(); }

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
    QPointer<ExplorerWindow> window_;
    std::function<void(QMenuBar&)> fillMenus_;
    std::function<void()> openHelp_;
};

} // namespace

std::unique_ptr<ExplorerHost> makeStoreExplorerHost() { return std::make_unique<StoreExplorerHost>(); }

} // namespace ormivale
