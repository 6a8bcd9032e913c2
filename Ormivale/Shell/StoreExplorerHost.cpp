/*
 * Turns the application's ShellAction values into explorer actions for one store, and shows that
 * store in a main window made on demand. The store lives as long as the host, while the window is
 * deleted on closing, so a reopened window is built over the same store. The menu filler may come
 * before or after the window and is applied once both are there.
 */
#include "Ormivale/Shell/StoreExplorerHost.hpp"

#include "AppFeature/Explorer/Explorer.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Runtime/QtMainExecutor.hpp"
#include "AppFeature/Services/FolderPicker.hpp"
#include "AppFeature/Window/CloseWindowKeys.hpp"
#include "AppFeature/Window/ExplorerWindow.hpp"
#include "Architecture/Shared/SettingsFileStorage.hpp"
#include "Architecture/Store/Store.hpp"
#include "OrmivaleCore/Foundation/Log.hpp"

#include <QMenuBar>
#include <QPointer>

namespace ormivale {
namespace {

const Log applicationLog("Application");

class StoreExplorerHost final : public ExplorerHost {
public:
    explicit StoreExplorerHost(std::shared_ptr<SettingsFileStorage> settings)
        : store_(Explorer::State(std::move(settings)), Explorer::liveValue(), std::make_shared<QtMainExecutor>()) {}

    // A QPointer doesn't own its widget: without this delete, an open window would outlive store_.
    // After a close the pointer is null, and deleting null does nothing.
    ~StoreExplorerHost() override {
        // The window's views hold the store; they go first.
        delete window_.data();
    }

    void send(const ShellAction& action) override {
        // Overload resolution picks the explorerAction for the held type, so a new ShellAction
        // alternative without its overload doesn't compile.
        std::visit([this](const auto& value) { store_.send(explorerAction(value)); }, action.value);
    }

    void setApplicationMenus(std::function<void(QMenuBar&)> fill) override {
        fillMenus_ = std::move(fill);
        // A window shown before the menus were handed over gets them now, once.
        if (window_ && !hasMenus_ && fillMenus_) fillMenuBar();
    }
    void setOpenHelp(std::function<void()> openHelp) override { openHelp_ = std::move(openHelp); }

    std::optional<ExplorerViewStore> viewStore() override { return ExplorerViewStore::of(store_); }
    QWidget* mainWindow() override { return window_.data(); }

    void openMainWindow() override {
        if (!window_) {
            // The lambda looks openHelp_ up when help is asked for, so an opener set after the
            // window was made still works. Until one is set, the request does nothing.
            ExplorerWindow::Services services{FolderPicker::liveIsFolder, [this] {
                                                  if (openHelp_) openHelp_();
                                              }};
            window_ = new ExplorerWindow(ExplorerViewStore::of(store_), std::move(services), windowParts());
            window_->setAttribute(Qt::WA_DeleteOnClose);
            window_->resize(1040, 680);
            // Tests and people reading the log wait for the first drawing of each layout.
            window_->setMapDrawn([] { applicationLog.info("Map drawn"); });
            addCloseWindowAction(*window_);
            // The flag describes the current window only and may still be true from one closed
            // earlier.
            hasMenus_ = false;
            if (fillMenus_) fillMenuBar();
        }
        // Reached for an existing window too, which is brought forward instead of being made
        // twice.
        window_->show();
        window_->raise();
        window_->activateWindow();
    }

private:
    // Callers check window_ and fillMenus_ first: calling an empty std::function throws.
    void fillMenuBar() {
        fillMenus_(*window_->menuBar());
        hasMenus_ = true;
    }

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
    static Explorer::Action explorerAction(const ShellAction::ItemRefused& refused) {
        return Explorer::OpenedItemRefused{refused.refusal};
    }

    Store<Explorer> store_;
    QPointer<ExplorerWindow> window_;
    std::function<void(QMenuBar&)> fillMenus_;
    bool hasMenus_ = false; // whether the window's menu bar holds the application's menus
    std::function<void()> openHelp_;
};

} // namespace

std::unique_ptr<ExplorerHost> makeStoreExplorerHost(std::shared_ptr<SettingsFileStorage> settings) {
    return std::make_unique<StoreExplorerHost>(std::move(settings));
}

} // namespace ormivale
