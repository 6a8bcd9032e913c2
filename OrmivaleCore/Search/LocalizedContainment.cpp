#include "OrmivaleCore/Search/LocalizedContainment.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace ormivale {

std::u16string LocalizedContainment::key(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    const icu::Normalizer2* decompose = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString folded = fold->normalize(source, status);
    icu::UnicodeString decomposed = decompose->normalize(folded, status);
    if (U_FAILURE(status)) return {};
    std::u16string key;
    key.reserve(static_cast<size_t>(decomposed.length()));
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        const int32_t next = decomposed.moveIndex32(i, 1);
        if (u_charType(c) != U_NON_SPACING_MARK && u_charType(c) != U_ENCLOSING_MARK) {
            key.append(reinterpret_cast<const char16_t*>(decomposed.getBuffer()) + i, static_cast<size_t>(next - i));
        }
        i = next;
    }
    return key;
}

LocalizedContainment::LocalizedContainment(std::string_view needle) : needleKey_(key(needle)) {}

bool LocalizedContainment::isContained(std::string_view text) const {
    if (needleKey_.empty()) return false;
    return key(text).find(needleKey_) != std::u16string::npos;
}

} // namespace ormivale
