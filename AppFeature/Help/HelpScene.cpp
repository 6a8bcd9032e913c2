#include "AppFeature/Help/HelpScene.hpp"

#include "AppFeature/Help/ExplorerCommandKeys.hpp"
#include "AppFeature/Help/HelpCommands.hpp"
#include "AppFeature/Help/HelpView.hpp"

#include <QCoreApplication>
#include <QTimer>

namespace ormivale {

HelpScene::HelpScene(bool hasAssistantServer, const std::shared_ptr<SharedStorage>& memory)
    : catalog_(shownHelpTopics(hasAssistantServer), HelpShortcuts(explorerCommandKeys())), values_(memory),
      menuSearch_(catalog_, values_, [](std::function<void()> job) {
          QTimer::singleShot(0, QCoreApplication::instance(), std::move(job));
      }) {
    menuSearch_.openWindow = [this] { openWindow(); };
}

HelpScene::~HelpScene() = default;

void HelpScene::openWindow() {
    if (!window_) window_ = std::make_unique<HelpView>(catalog_, values_);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

QAction* HelpScene::addCommands(QMenu& helpMenu) {
    return addHelpCommands(helpMenu, [this] { openWindow(); });
}

} // namespace ormivale
