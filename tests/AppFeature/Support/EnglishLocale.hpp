#pragma once

#include "AppFeature/Text/TextLocale.hpp"

namespace ormivale::testing {

// The locale and time zone the tests' expected texts are written in.
inline const TextLocale english{"en_US", "UTC"};
// And one whose numbers, dates and time zone all read differently.
inline const TextLocale german{"de_DE", "Europe/Berlin"};

} // namespace ormivale::testing
