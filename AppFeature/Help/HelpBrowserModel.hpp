#pragma once

#include "AppFeature/Help/HelpCatalog.hpp"

#include <QString>

#include <optional>
#include <vector>

namespace ormivale {

// What the Help window shows for a selected topic and a search text.
struct HelpBrowserModel {
    struct Row {
        HelpTopic topic;
        QString title;
        QString iconName;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> rows;            // the matches, best first
    std::optional<size_t> selectedRow; // none when the selected topic is not listed
    // The page on show, or none when nothing matches and the no-results view stands instead.
    std::optional<HelpTopic> page;
    QString noResultsTitle;            // "No Results for “…”" when there is no page

    bool operator==(const HelpBrowserModel&) const = default;
};

HelpBrowserModel helpBrowserModel(const HelpCatalog& catalog, std::optional<HelpTopic> topic, const QString& query);

// The selection once the search text changed: kept while it is among the matches or when
// nothing matches, otherwise the first match.
std::optional<HelpTopic> topicAfterSearchChange(const HelpCatalog& catalog, std::optional<HelpTopic> topic,
                                                const QString& query);

// One page of Help, ready to show.
struct HelpPageModel {
    QString title;
    std::vector<QString> paragraphs; // inline Markdown
    std::vector<HelpCatalog::Question> questions;
    std::vector<HelpShortcut> shortcuts;
};

HelpPageModel helpPageModel(const HelpCatalog& catalog, HelpTopic topic);

} // namespace ormivale
