#pragma once

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Ormivale/Shell/ExplorerHost.hpp"

#include <vector>

namespace ormivale::testing {

// Records what the application sends and how often it opens the main window; its menus read an
// explorer that shows nothing and send nowhere.
class RecordingExplorerHost : public ExplorerHost {
public:
    struct Record {
        std::vector<ShellAction> sent;
        int windowOpenings = 0;
        std::function<void(QMenuBar&)> applicationMenus;
    };
    explicit RecordingExplorerHost(Record& record) : record_(record) {}
    void send(const ShellAction& action) override { record_.sent.push_back(action); }
    void openMainWindow() override { ++record_.windowOpenings; }
    void setApplicationMenus(std::function<void(QMenuBar&)> fill) override { record_.applicationMenus = std::move(fill); }
    std::optional<ExplorerViewStore> viewStore() override {
        return ExplorerViewStore{[this]() -> const Explorer::State& { return state_; }, [](Explorer::Action) {},
                                 [](std::function<void()>) { return Subscription(); }};
    }

private:
    Record& record_;
    Explorer::State state_{std::make_shared<InMemorySharedStorage>()};
};

} // namespace ormivale::testing

namespace ormivale {
void PrintTo(const ShellAction& action, std::ostream* stream);
}
