/*
 * Owns the parts of Help and ties them together: the catalog, the shared topic and search, the
 * menu search and the window. Both the menu command and the menu search end in openWindow, which
 * makes the window on first use and afterwards reuses it.
 */
#include "AppFeature/Help/HelpScene.hpp"

#include "AppFeature/Help/ExplorerCommandKeys.hpp"
#include "AppFeature/Help/HelpCommands.hpp"
#include "AppFeature/Help/HelpView.hpp"

#include <QObject>

namespace ormivale {

// Members are built in the order they are declared, so the catalog and the job context exist
// before the menu search that refers to them.
HelpScene::HelpScene(bool hasAssistantServer, const std::shared_ptr<SharedStorage>& memory,
                     const std::string& assistantServer)
    : catalog_(shownHelpTopics(hasAssistantServer), HelpShortcuts(explorerCommandKeys()), assistantServer),
      values_(memory),
      jobContext_(std::make_unique<QObject>()),
      menuSearch_(catalog_, values_, [context = jobContext_.get()](std::function<void()> job) {
          // Queued, so the job runs later in the thread the scene was made in, even when posted
          // from that same thread.
          QMetaObject::invokeMethod(context, std::move(job), Qt::QueuedConnection);
      }) {
    menuSearch_.openWindow = [this] { openWindow(); };
}

// Defined here because destroying the window needs the full HelpView type, which the header only
// declares.
HelpScene::~HelpScene() = default;

void HelpScene::openWindow() {
    if (!window_) {
        window_ = std::make_unique<HelpView>(catalog_, values_);
        if (placeNewWindow) placeNewWindow(*window_);
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    window_->readyForSearch();
}

QAction* HelpScene::addCommands(QMenu& helpMenu) {
    return addHelpCommands(helpMenu, [this] { openWindow(); });
}

} // namespace ormivale
