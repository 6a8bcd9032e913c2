#include "AppFeature/Text/MenuMnemonics.hpp"

#include <optional>
#include <set>

namespace ormivale {
namespace {

// Where the mnemonic's marker is in an action text: a single "&" before a character.
std::optional<qsizetype> markerIndex(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] != u'&') return i;
        ++i; // "&&" is an ampersand shown
    }
    return std::nullopt;
}

QString mnemonicKey(QChar character) { return QString(character).toCaseFolded(); }

// The position in `text` of a letter or digit whose key is free: a word's first character when
// one is, else any.
std::optional<qsizetype> freeCharacter(const QString& text, const std::set<QString>& taken) {
    for (const bool wordStartsOnly : {true, false}) {
        bool atWordStart = true;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar character = text[i];
            const bool isAmpersand = character == u'&';
            if (isAmpersand) ++i; // the second of "&&"
            const bool counts = !isAmpersand && character.isLetterOrNumber() && (atWordStart || !wordStartsOnly) &&
                                !character.isSurrogate();
            if (counts && !taken.contains(mnemonicKey(character))) return i;
            atWordStart = !character.isLetterOrNumber();
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<QString> withMnemonics(const std::vector<QString>& actionTexts) {
    std::set<QString> taken;
    for (const QString& text : actionTexts)
        if (const auto marker = markerIndex(text)) taken.insert(mnemonicKey(text[*marker + 1]));
    std::vector<QString> marked;
    marked.reserve(actionTexts.size());
    for (const QString& text : actionTexts) {
        QString result = text;
        if (!markerIndex(text))
            if (const auto at = freeCharacter(text, taken)) {
                taken.insert(mnemonicKey(text[*at]));
                result.insert(*at, u'&');
            }
        marked.push_back(std::move(result));
    }
    return marked;
}

QString withoutMnemonic(const QString& actionText) {
    QString shown;
    for (qsizetype i = 0; i < actionText.size(); ++i) {
        if (actionText[i] == u'&' && i + 1 < actionText.size()) ++i; // "&&" shows one "&", "&F" shows "F"
        else if (actionText[i] == u'&') continue;
        shown += actionText[i];
    }
    return shown;
}

} // namespace ormivale
