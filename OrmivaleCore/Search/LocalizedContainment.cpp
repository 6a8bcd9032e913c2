#include "OrmivaleCore/Search/LocalizedContainment.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>

namespace ormivale {

namespace {

// Case folding with compatibility forms, canonical decomposition, then combining marks dropped.
std::u16string icuKey(const icu::UnicodeString& source) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    const icu::Normalizer2* decompose = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString folded = fold->normalize(source, status);
    const icu::UnicodeString decomposed = decompose->normalize(folded, status);
    if (U_FAILURE(status)) return {};
    std::u16string key;
    key.reserve(static_cast<size_t>(decomposed.length()));
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        const int32_t next = decomposed.moveIndex32(i, 1);
        const int8_t type = u_charType(c);
        if (type != U_NON_SPACING_MARK && type != U_ENCLOSING_MARK) {
            key.append(reinterpret_cast<const char16_t*>(decomposed.getBuffer()) + i, static_cast<size_t>(next - i));
        }
        i = next;
    }
    return key;
}

// The key maps every code point on its own (folding, decomposition and mark removal act per code
// point once the marks are gone), so the keys of the first 2,048 code points, where nearly all
// accented Latin, Greek and Cyrillic names live, are worked out once and looked up after that.
constexpr char32_t tableLimit = 0x800;

struct SmallCodePointKeys {
    std::u16string units;                          // every key back to back
    std::array<uint32_t, tableLimit + 1> starts{}; // key of c: units[starts[c] ..< starts[c + 1]]
};

const SmallCodePointKeys& smallCodePointKeys() {
    static const auto table = [] {
        auto keys = std::make_unique<SmallCodePointKeys>();
        for (char32_t c = 0; c < tableLimit; ++c) {
            keys->starts[c] = static_cast<uint32_t>(keys->units.size());
            keys->units += icuKey(icu::UnicodeString(static_cast<UChar32>(c)));
        }
        keys->starts[tableLimit] = static_cast<uint32_t>(keys->units.size());
        return keys;
    }();
    return *table;
}

// Appends the key of a UTF-8 text made only of code points below `tableLimit`; false (with
// `key` in an unspecified state) at the first other code point or invalid sequence.
bool appendSmallKey(std::string_view text, std::u16string& key) {
    const SmallCodePointKeys& table = smallCodePointKeys();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    // A key is never longer than three units per byte (the longest small key has at most three
    // units and comes from two bytes).
    const size_t start = key.size();
    key.resize(start + size * 3);
    char16_t* out = key.data() + start;
    for (size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            *out++ = static_cast<char16_t>(lead >= 'A' && lead <= 'Z' ? lead + 0x20 : lead);
            ++i;
            continue;
        }
        if (lead < 0xC2 || lead > 0xDF || i + 1 >= size || (bytes[i + 1] & 0xC0) != 0x80) return false;
        const char32_t c = (static_cast<char32_t>(lead & 0x1F) << 6) | (bytes[i + 1] & 0x3F);
        for (uint32_t u = table.starts[c]; u < table.starts[c + 1]; ++u) *out++ = table.units[u];
        i += 2;
    }
    key.resize(static_cast<size_t>(out - key.data()));
    return true;
}

} // namespace

std::u16string LocalizedContainment::key(std::string_view text) {
    std::u16string key;
    key.reserve(text.size());
    if (appendSmallKey(text, key)) return key;
    return icuKey(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))));
}

LocalizedContainment::LocalizedContainment(std::string_view needle) : needleKey_(key(needle)) {}

bool LocalizedContainment::isContained(std::string_view text) const {
    if (needleKey_.empty()) return false;
    thread_local std::u16string scratch;
    scratch.clear();
    if (!appendSmallKey(text, scratch)) {
        scratch = icuKey(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))));
    }
    return scratch.find(needleKey_) != std::u16string::npos;
}

} // namespace ormivale
