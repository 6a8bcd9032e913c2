/*
 * Predicts the on-screen order of a title in two steps: it picks the line's direction from the
 * first strong character, then has ICU reorder the text at that level.
 */
#include "AppFeature/Support/TitleLayout.hpp"

#include <QList>

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <memory>

namespace ormivale::testing {

QString titleAsShown(const QString& title) {
    UBiDiLevel level = 0;
    // Walks whole code points, so a letter stored as a surrogate pair is classified once. With no
    // strong letter the level stays 0, left to right.
    for (const uint codePoint : title.toUcs4()) {
        const UCharDirection direction = u_charDirection(UChar32(codePoint));
        if (direction == U_LEFT_TO_RIGHT) break;
        if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC) {
            level = 1;
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), &ubidi_close);
    const auto* text = reinterpret_cast<const UChar*>(title.utf16());
    ubidi_setPara(bidi.get(), text, int32_t(title.size()), level, nullptr, &status);
    QString shown(title.size(), QChar());
    const int32_t length = ubidi_writeReordered(bidi.get(), reinterpret_cast<UChar*>(shown.data()),
                                                int32_t(shown.size()), UBIDI_DO_MIRRORING | UBIDI_REMOVE_BIDI_CONTROLS,
                                                &status);
    // One check is enough, since ICU calls do nothing once status holds a failure. The text
    // shortens when direction controls are removed, hence the truncation.
    if (U_FAILURE(status)) return QStringLiteral("(the bidirectional algorithm failed)");
    shown.truncate(length);
    return shown;
}

} // namespace ormivale::testing
