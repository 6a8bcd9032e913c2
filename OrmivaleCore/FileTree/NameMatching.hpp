#pragma once

#include <string_view>

namespace ormivale {

// Whether two names are the same text under Unicode canonical equivalence (composed and
// decomposed accents alike), case-sensitive. Invalid UTF-8 compares as its replacement text.
bool namesAreCanonicallyEquivalent(std::string_view a, std::string_view b);

} // namespace ormivale
