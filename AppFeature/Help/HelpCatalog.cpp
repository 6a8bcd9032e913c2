/*
 * Prepares the Help texts once and searches them. The constructor fills key names and the server
 * path into the texts, then folds each topic's title and whole text into comparison keys. A search
 * folds its words the same way and looks for them in those keys, so matching does no Markdown
 * parsing. Texts and keys are held for each topic, shown or not; only the search and isShown look
 * at the shown list.
 */
#include "AppFeature/Help/HelpCatalog.hpp"

#include "AppFeature/Help/HelpQuestion.hpp"
#include "AppFeature/Help/InlineMarkdown.hpp"
#include "OrmivaleCore/Search/LocalizedContainment.hpp"

#include <QStringList>

#include <algorithm>

namespace ormivale {
namespace {

// The enum value is the slot in the per-topic arrays, so the topics must number from 0 without
// passing the size of allHelpTopics.
size_t indexOf(HelpTopic topic) { return size_t(topic); }

QString plain(const QString& markdown) { return parseInlineMarkdown(markdown).plainText(); }

QStringList wordsOf(const QString& query) {
    QStringList words;
    QString word;
    for (const QChar c : query) {
        if (c.isSpace()) {
            // The exchange leaves the word empty, so a run of spaces adds nothing: "  zoom  in"
            // gives "zoom" and "in".
            if (!word.isEmpty()) words.append(std::exchange(word, QString()));
        } else {
            word += c;
        }
    }
    if (!word.isEmpty()) words.append(word);
    return words;
}

std::u16string searchKey(const QString& text) { return LocalizedContainment::key(text.toStdString()); }

// The path as a shell takes it in a command to copy: quoted when it holds anything but plain
// path characters.
QString shellWord(const std::string& path) {
    const QString text = QString::fromUtf8(path);
    // An empty path doesn't count as plain, so it becomes '' and still stands as a word in the
    // command.
    const bool isPlain = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() < 128 && c.isLetterOrNumber()) || QStringLiteral("/._-+,:@").contains(c);
    });
    if (isPlain) return text;
    QString quoted = text;
    // A single quote can't be escaped inside single quotes, so each one closes the quoting, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

HelpCatalog::HelpCatalog(std::vector<HelpTopic> shown, HelpShortcuts shortcuts, const std::string& assistantServer)
    : shown_(std::move(shown)), shortcuts_(std::move(shortcuts)) {
    const QString serverWord = shellWord(assistantServer);
    // The questions come before the topic loop because the search text of the questions page is
    // built from them.
    for (const HelpQuestion& entry : HelpQuestion::all())
        questions_.push_back({QString::fromUtf8(entry.question), shortcuts_.resolvingKeys(entry.answer)});

    for (const HelpTopic topic : allHelpTopics) {
        auto& paragraphs = paragraphs_[indexOf(topic)];
        // The path goes in after the keys are resolved, so braces within a path are not taken for
        // a key name.
        for (const std::string_view source : helpTopicParagraphSources(topic))
            paragraphs.push_back(shortcuts_.resolvingKeys(source).replace(QStringLiteral("{assistantServer}"), serverWord));

        const QString title = QString::fromUtf8(helpTopicTitle(topic));
        // The search text is made from plain text, so Markdown marks can't split a word or be
        // found themselves.
        QStringList pieces{title};
        for (const QString& paragraph : paragraphs) pieces.append(plain(paragraph));
        if (topic == HelpTopic::questions)
            for (const Question& entry : questions_) pieces << entry.question << plain(entry.answer);
        if (topic == HelpTopic::shortcuts)
            for (const HelpShortcut& row : shortcuts_.rows()) pieces << row.keys << row.action;
        textKeys_[indexOf(topic)] = searchKey(pieces.join(u'\n'));
        titleKeys_[indexOf(topic)] = searchKey(title);
    }
}

bool HelpCatalog::isShown(HelpTopic topic) const {
    return std::find(shown_.begin(), shown_.end(), topic) != shown_.end();
}

const std::vector<QString>& HelpCatalog::paragraphs(HelpTopic topic) const { return paragraphs_[indexOf(topic)]; }

std::vector<HelpTopic> HelpCatalog::matching(const QString& query) const {
    const QStringList words = wordsOf(query);
    if (words.isEmpty()) return shown_;
    std::vector<std::u16string> keys;
    for (const QString& word : words) keys.push_back(searchKey(word));
    const auto holds = [](const std::u16string& text, const std::u16string& key) {
        return text.find(key) != std::u16string::npos;
    };

    std::vector<HelpTopic> titleMatches, otherMatches;
    for (const HelpTopic topic : shown_) {
        const auto& text = textKeys_[indexOf(topic)];
        // Each word may sit anywhere in the topic and inside a longer word, so "zoo" finds "zoom".
        if (!std::all_of(keys.begin(), keys.end(), [&](const auto& key) { return holds(text, key); })) continue;
        const auto& title = titleKeys_[indexOf(topic)];
        const bool titleHoldsOne = std::any_of(keys.begin(), keys.end(), [&](const auto& key) { return holds(title, key); });
        (titleHoldsOne ? titleMatches : otherMatches).push_back(topic);
    }
    // With A, B and C shown, all matching but only C by its title, the result is C, A, B.
    titleMatches.insert(titleMatches.end(), otherMatches.begin(), otherMatches.end());
    return titleMatches;
}

} // namespace ormivale
