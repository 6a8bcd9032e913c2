#pragma once

#include <cstddef>
#include <string_view>

namespace ormivale {

// Whether brackets outside strings in a JSON text nest deeper than `limit`. Checked before
// parsing, so that neither the parser nor anything that later walks or writes the value back
// meets unbounded depth (each level costs the parser memory and a writer a stack frame).
bool jsonNestsDeeperThan(std::string_view text, size_t limit);

} // namespace ormivale
