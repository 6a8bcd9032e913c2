/*
 * Shortens file names by whole graphemes, so a cut never splits a visible character. Either the
 * extension is dropped or the middle gives way to an ellipsis.
 */
#include "AppFeature/Drawing/NameShortening.hpp"

#include "AppFeature/Text/Graphemes.hpp"

namespace ormivale {

namespace {

bool isSeparator(QStringView character) {
    return character == u"." || character == u" " || character == u"-" || character == u"_";
}

} // namespace

std::optional<QString> withoutExtension(const QString& name) {
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // Catches no dot (-1), a leading dot (0) and a second dot.
    if (dot <= 0 || name.indexOf(QLatin1Char('.'), dot + 1) >= 0) return std::nullopt;
    const QString extension = name.mid(dot + 1);
    const qsizetype length = Graphemes(extension).count();
    if (length < 1 || length > 12) return std::nullopt;
    for (const QChar character : extension) {
        if (character.isSpace()) return std::nullopt;
    }
    return name.left(dot);
}

ShortenedText shortenedInTheMiddle(const QString& name, int keeping) {
    const Graphemes characters(name);
    const qsizetype count = characters.count();
    qsizetype headEnd = std::min<qsizetype>((keeping + 1) / 2, count);
    // An odd count favours the head: keeping 7 gives 4 and 3. Keeping more than the name has would
    // make the parts overlap.
    qsizetype tailStart = std::max<qsizetype>(count - keeping / 2, 0);
    while (headEnd > 0 && isSeparator(characters.at(headEnd - 1))) --headEnd;
    while (tailStart < count && isSeparator(characters.at(tailStart))) ++tailStart;
    const QString head = characters.mid(0, headEnd);
    const QString tail = characters.mid(tailStart, count - tailStart);
    // Counted after trimming: "my-annual-report" keeping 6 becomes "my…ort", with 5 visible.
    return {head + QChar(u'\u2026') + tail, int(headEnd + (count - tailStart))};
}

} // namespace ormivale
