#pragma once

#include "AppFeature/Text/TextLocale.hpp"

namespace ormivale::testing {

// The locale and time zone the tests' expected texts are written in.
inline const TextLocale english{"en_US", "UTC"};

} // namespace ormivale::testing
