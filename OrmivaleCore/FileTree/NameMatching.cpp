/*
 * Compares two names by turning both into NFC and testing the results for equality, so é as one
 * character equals e with a combining accent. Identical bytes and pairs of ASCII names are settled
 * earlier without ICU, and an ICU failure counts as not equivalent.
 */
#include "OrmivaleCore/FileTree/NameMatching.hpp"

#include "OrmivaleCore/Foundation/UTF8.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace ormivale {

namespace {

icu::UnicodeString normalized(std::string_view bytes, const icu::Normalizer2& normalizer, UErrorCode& status) {
    const std::string text = isValidUTF8(bytes) ? std::string(bytes) : decodeUTF8Replacing(bytes);
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    return normalizer.normalize(unicode, status);
}

} // namespace

bool namesAreCanonicallyEquivalent(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Two different ASCII texts are never equivalent: no normalisation needed.
    if (isASCII(a) && isASCII(b)) return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || normalizer == nullptr) return false;
    const icu::UnicodeString left = normalized(a, *normalizer, status);
    const icu::UnicodeString right = normalized(b, *normalizer, status);
    // ICU calls do nothing once `status` holds an error, so one test here covers both conversions.
    return U_SUCCESS(status) && left == right;
}

} // namespace ormivale
