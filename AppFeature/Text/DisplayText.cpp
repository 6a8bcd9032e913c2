#include "AppFeature/Text/DisplayText.hpp"

#include "OrmivaleCore/Text/DisplayName.hpp"

#include <QFont>
#include <QFontDatabase>
#include <QList>
#include <QRawFont>

#include <algorithm>
#include <atomic>

namespace ormivale {
namespace {

enum class ControlPictures { drawn, escaped, askTheFonts };
std::atomic<ControlPictures> controlPictures{ControlPictures::drawn};

bool isControlPicture(char16_t unit) { return (unit >= 0x2400 && unit <= 0x241F) || unit == 0x2421; }

bool controlPicturesDrawn() {
    const ControlPictures mode = controlPictures.load(std::memory_order_relaxed);
    if (mode != ControlPictures::askTheFonts) return mode == ControlPictures::drawn;
    // Read once, the first time a name holds a control character: most never do, and reading
    // every installed font's character map would delay the start.
    static const bool drawn = installedFontsDrawControlPictures();
    return drawn;
}

// "\n", "\t", "\r", else the character's code in hexadecimal ("\x1B", "\x7F").
QString controlEscape(char16_t picture) {
    const char16_t control = picture == 0x2421 ? char16_t(0x7F) : char16_t(picture - 0x2400);
    switch (control) {
    case u'\n': return QStringLiteral("\\n");
    case u'\t': return QStringLiteral("\\t");
    case u'\r': return QStringLiteral("\\r");
    default: return QStringLiteral("\\x") + QString::number(int(control), 16).rightJustified(2, u'0').toUpper();
    }
}

QString escapingControlPictures(QString shown) {
    if (std::none_of(shown.cbegin(), shown.cend(), [](QChar c) { return isControlPicture(c.unicode()); })) return shown;
    if (controlPicturesDrawn()) return shown;
    QString escaped;
    escaped.reserve(shown.size() + 8);
    for (const QChar character : shown) {
        if (isControlPicture(character.unicode())) escaped += controlEscape(character.unicode());
        else escaped += character;
    }
    return escaped;
}

} // namespace

void followInstalledFontsForControlCharacters() { controlPictures = ControlPictures::askTheFonts; }

void setControlPicturesDrawable(bool drawable) {
    controlPictures = drawable ? ControlPictures::drawn : ControlPictures::escaped;
}

bool installedFontsDrawControlPictures() {
    // The pictures of a line feed, an escape and a delete: a font that has these has the block.
    const char32_t samples[] = {0x240A, 0x241B, 0x2421};
    for (const QString& family : QFontDatabase::families()) {
        const QRawFont font = QRawFont::fromFont(QFont(family));
        if (font.isValid() &&
            std::all_of(std::begin(samples), std::end(samples), [&](char32_t c) { return font.supportsCharacter(c); }))
            return true;
    }
    return false;
}

QString displayText(const QString& text) {
    QString result = text;
    // Every neutralised character lies in the Basic Multilingual Plane, as do its replacements.
    for (QChar& character : result) {
        const char32_t unit = character.unicode();
        if (isNeutralizedForDisplay(unit)) character = QChar(char16_t(displayedCharacter(unit)));
    }
    return escapingControlPictures(std::move(result));
}

QString displayText(std::string_view utf8Bytes) {
    const std::string shown = displayName(utf8Bytes);
    return escapingControlPictures(QString::fromUtf8(shown.data(), qsizetype(shown.size())));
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
