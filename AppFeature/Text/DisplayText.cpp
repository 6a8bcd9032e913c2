#include "AppFeature/Text/DisplayText.hpp"

#include "OrmivaleCore/Text/DisplayName.hpp"

#include <QList>

#include <algorithm>

namespace ormivale {

QString displayText(const QString& text) {
    QString result = text;
    // Every neutralised character lies in the Basic Multilingual Plane, as do its replacements.
    for (QChar& character : result) {
        const char32_t unit = character.unicode();
        if (isNeutralizedForDisplay(unit)) character = QChar(char16_t(displayedCharacter(unit)));
    }
    return result;
}

QString displayText(std::string_view utf8Bytes) {
    const std::string shown = displayName(utf8Bytes);
    return QString::fromUtf8(shown.data(), qsizetype(shown.size()));
}

QString actionText(const QString& text) {
    QString result = displayText(text);
    result.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return result;
}

QString actionText(std::string_view utf8Bytes) {
    QString result = displayText(utf8Bytes);
    result.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return result;
}

QString nameInSentence(const QString& shownName) {
    // By code point: scripts such as Adlam lie beyond the Basic Multilingual Plane.
    const QList<uint> codePoints = shownName.toUcs4();
    const bool holdsRightToLeft = std::any_of(codePoints.begin(), codePoints.end(), [](uint codePoint) {
        const QChar::Direction direction = QChar::direction(char32_t(codePoint));
        return direction == QChar::DirR || direction == QChar::DirAL;
    });
    if (!holdsRightToLeft) return shownName;
    return QStringLiteral("\u200E\u2068") + shownName + QStringLiteral("\u2069");
}

} // namespace ormivale
