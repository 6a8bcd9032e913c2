/*
 * Works out what the Help window shows, as plain values computed from the catalog, a topic and a
 * search text. Nothing here keeps state: the caller passes the current selection in and stores
 * what topicAfterSearchChange returns.
 */
#include "AppFeature/Help/HelpBrowserModel.hpp"

#include "AppFeature/Text/DisplayText.hpp"

#include <algorithm>

namespace ormivale {

HelpBrowserModel helpBrowserModel(const HelpCatalog& catalog, std::optional<HelpTopic> topic, const QString& query) {
    // A page this run does not offer (the assistants page without the server) is never shown.
    const bool isOffered = topic.has_value() && catalog.isShown(*topic);
    const HelpTopic page = isOffered ? *topic : HelpTopic::gettingStarted;
    HelpBrowserModel model;
    for (const HelpTopic match : catalog.matching(query)) {
        // The size before the row is added is that row's index: for the third match it is 2.
        // Without an offered topic the first page is shown but no row is marked as selected.
        if (isOffered && page == match) model.selectedRow = model.rows.size();
        model.rows.push_back({match, QString::fromUtf8(helpTopicTitle(match)), QString::fromUtf8(helpTopicIconName(match))});
    }
    if (model.rows.empty()) {
        // The typed text is outside input: shown as plain, visible characters.
        model.noResultsTitle = QStringLiteral("No Results for “%1”").arg(displayText(query));
    } else {
        // The page stays on show even when the search doesn't list it; then there are rows but no
        // selectedRow.
        model.page = page;
    }
    return model;
}

std::optional<HelpTopic> topicAfterSearchChange(const HelpCatalog& catalog, std::optional<HelpTopic> topic,
                                                const QString& query) {
    const auto matches = catalog.matching(query);
    if (matches.empty()) return topic;
    if (topic && std::find(matches.begin(), matches.end(), *topic) != matches.end()) return topic;
    return matches.front();
}

HelpPageModel helpPageModel(const HelpCatalog& catalog, HelpTopic topic) {
    HelpPageModel page;
    page.title = QString::fromUtf8(helpTopicTitle(topic));
    switch (topic) {
    // Just one of the three lists is filled, so the topics with their own case never show
    // paragraphs from the catalog.
    case HelpTopic::questions: page.questions = catalog.questions(); break;
    case HelpTopic::shortcuts: page.shortcuts = catalog.shortcuts().rows(); break;
    default: page.paragraphs = catalog.paragraphs(topic); break;
    }
    return page;
}

} // namespace ormivale
