/*
 * Carries a Help search from outside the Help window to the window itself. Lookups read the
 * catalog directly and name topics by raw value; the two opening calls only post a job, and show
 * then writes the shared search and topic and opens the window.
 */
#include "AppFeature/Help/HelpMenuSearch.hpp"

namespace ormivale {

HelpMenuSearch::HelpMenuSearch(const HelpCatalog& catalog, HelpSharedValues values, PostToMain postToMain)
    : catalog_(catalog), values_(std::move(values)), postToMain_(std::move(postToMain)) {}

std::vector<std::string> HelpMenuSearch::searchForItems(const QString& query, int resultLimit) const {
    std::vector<std::string> items;
    for (const HelpTopic topic : catalog_.matching(query)) {
        // Checked before adding, so a limit of 0 or less gives no items.
        if (int(items.size()) >= resultLimit) break;
        items.emplace_back(rawValue(topic));
    }
    return items;
}

std::vector<QString> HelpMenuSearch::titlesForItem(std::string_view item) const {
    const auto topic = helpTopicNamed(item);
    if (!topic || !catalog_.isShown(*topic)) return {};
    return {QString::fromUtf8(helpTopicTitle(*topic))};
}

void HelpMenuSearch::performAction(std::string_view item) const {
    const auto topic = helpTopicNamed(item);
    if (!topic || !catalog_.isShown(*topic)) return;
    // The job holds a bare pointer to this object, so the poster must not run it once the object
    // is gone.
    postToMain_([this, topic] { show(topic, QString()); });
}

void HelpMenuSearch::showAllHelpTopics(const QString& query) const {
    postToMain_([this, query] { show(std::nullopt, query); });
}

void HelpMenuSearch::show(std::optional<HelpTopic> topic, const QString& query) const {
    // Written before the topic, so the topic set below has the last word if an observer of the
    // search changes it meanwhile.
    values_.setSearch(query.toStdString());
    if (!topic) {
        const auto matches = catalog_.matching(query);
        topic = matches.empty() ? HelpTopic::gettingStarted : matches.front();
    }
    values_.setTopic(topic);
    if (openWindow) openWindow();
}

} // namespace ormivale
