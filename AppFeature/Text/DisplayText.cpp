#include "AppFeature/Text/DisplayText.hpp"

#include "OrmivaleCore/Foundation/UTF8.hpp"

namespace ormivale {

namespace {

constexpr char16_t replacement = u'\uFFFD';

bool changesDirectionOrLines(char16_t unit) {
    return unit == 0x061C                      // Arabic letter mark
           || unit == 0x200E || unit == 0x200F // left-to-right and right-to-left marks
           || (unit >= 0x202A && unit <= 0x202E) // embeddings and overrides
           || (unit >= 0x2066 && unit <= 0x2069) // isolates
           || unit == 0x2028 || unit == 0x2029;  // line and paragraph separators
}

} // namespace

QString displayText(const QString& text) {
    QString result = text;
    for (QChar& character : result) {
        const char16_t unit = character.unicode();
        if (unit < 0x20) character = QChar(char16_t(0x2400 + unit)); // ␀ … ␟
        else if (unit == 0x7F) character = QChar(u'\u2421');      // ␡
        else if ((unit >= 0x80 && unit <= 0x9F) || changesDirectionOrLines(unit)) character = QChar(replacement);
    }
    return result;
}

QString displayText(std::string_view utf8Bytes) {
    const std::string decoded = decodeUTF8Replacing(utf8Bytes);
    return displayText(QString::fromUtf8(decoded.data(), qsizetype(decoded.size())));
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

} // namespace ormivale
