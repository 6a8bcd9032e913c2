#pragma once

#include "AppFeature/Help/HelpCatalog.hpp"
#include "AppFeature/Help/HelpMenuSearch.hpp"
#include "AppFeature/Help/HelpSharedValues.hpp"

#include <functional>
#include <memory>
#include <string>

class QAction;
class QMenu;
class QObject;
class QWidget;

namespace ormivale {

class HelpView;

// Help as the application offers it: one catalog for the run, the topic and search kept in
// memory, and at most one Help window, opened by the Help menu, the welcome screen or a search.
class HelpScene {
public:
    // `memory`: the application's in-memory shared values.
    // `assistantServer`: the installed assistant server's path, which the assistants page names.
    HelpScene(bool hasAssistantServer, const std::shared_ptr<SharedStorage>& memory,
              const std::string& assistantServer = "ormivale-mcp");
    ~HelpScene();

    const HelpCatalog& catalog() const { return catalog_; }
    HelpMenuSearch& menuSearch() { return menuSearch_; }

    // Opens the window, or brings it forward, at the topic and search it was left with; the
    // search field has the focus with its text selected, so typing starts a new search.
    void openWindow();
    // The window, once it was opened.
    HelpView* window() const { return window_.get(); }
    // Places the window when it is made, before it first shows (the application puts it over its
    // main window); later openings find it where the person left it.
    std::function<void(QWidget&)> placeNewWindow;

    // Adds "Ormivale Help" (F1) to the Help menu.
    QAction* addCommands(QMenu& helpMenu);

private:
    HelpCatalog catalog_;
    HelpSharedValues values_;
    // Work the menu search hands to the main thread is dropped once the scene is gone.
    std::unique_ptr<QObject> jobContext_;
    HelpMenuSearch menuSearch_;
    std::unique_ptr<HelpView> window_;
};

} // namespace ormivale
