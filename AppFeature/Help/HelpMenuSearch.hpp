#pragma once

#include "AppFeature/Help/HelpCatalog.hpp"
#include "AppFeature/Help/HelpSharedValues.hpp"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormivale {

// Opens Help at a topic or with a search from outside the Help window: the Help menu, the
// welcome screen. Results are named by the topics' raw values.
class HelpMenuSearch {
public:
    using PostToMain = std::function<void(std::function<void()>)>;

    HelpMenuSearch(const HelpCatalog& catalog, HelpSharedValues values, PostToMain postToMain);

    // Opens the Help window; unset until the menu is built.
    std::function<void()> openWindow;

    // Any thread: the first `resultLimit` matching topics, best first.
    std::vector<std::string> searchForItems(const QString& query, int resultLimit) const;
    // Any thread: the title of a topic's raw value; nothing for anything else.
    std::vector<QString> titlesForItem(std::string_view item) const;
    // Any thread: opens the window at that topic with an empty search (on the main thread).
    void performAction(std::string_view item) const;
    // Any thread: opens the window with the search and its best topic (on the main thread).
    void showAllHelpTopics(const QString& query) const;

    // Main thread: sets the search, then the topic (the given one, or the best match for the
    // search, or the first page when nothing matches), then opens the window when it can.
    void show(std::optional<HelpTopic> topic, const QString& query) const;

private:
    const HelpCatalog& catalog_;
    mutable HelpSharedValues values_; // handles on shared values: writing them changes no member
    PostToMain postToMain_;
};

} // namespace ormivale
