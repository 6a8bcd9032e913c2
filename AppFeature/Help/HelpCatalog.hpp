#pragma once

#include "AppFeature/Help/HelpShortcut.hpp"
#include "AppFeature/Help/HelpTopic.hpp"

#include <QString>

#include <array>
#include <string>
#include <vector>

namespace ormivale {

// Help as this run of the application offers it: the topics shown, their texts with the keys
// the menus really use, and the search over them. Built once and read-only afterwards, so it
// may be searched from any thread.
class HelpCatalog {
public:
    // `assistantServer` is the path of the installed assistant server, which the pages name where
    // they say "{assistantServer}".
    HelpCatalog(std::vector<HelpTopic> shown, HelpShortcuts shortcuts,
                const std::string& assistantServer = "ormivale-mcp");

    const std::vector<HelpTopic>& shown() const { return shown_; }
    bool isShown(HelpTopic topic) const;
    const HelpShortcuts& shortcuts() const { return shortcuts_; }

    // A topic's paragraphs as inline Markdown, keys filled in.
    const std::vector<QString>& paragraphs(HelpTopic topic) const;

    struct Question {
        QString question;
        QString answer; // inline Markdown
    };
    const std::vector<Question>& questions() const { return questions_; }

    // The topics of `shown` whose text holds every word of the query, ignoring case and
    // accents: those whose title holds one of the words first, each group in `shown` order.
    // A query without words lists every shown topic.
    std::vector<HelpTopic> matching(const QString& query) const;

private:
    std::vector<HelpTopic> shown_;
    HelpShortcuts shortcuts_;
    std::array<std::vector<QString>, allHelpTopics.size()> paragraphs_;
    std::vector<Question> questions_;
    // Comparison keys (case, accents and compatibility forms folded away).
    std::array<std::u16string, allHelpTopics.size()> textKeys_;
    std::array<std::u16string, allHelpTopics.size()> titleKeys_;
};

} // namespace ormivale
