/*
 * Swaps TZ for the object's life, calling tzset after each change so that the C library takes it
 * up.
 */
#include "Support/ScopedTimeZone.hpp"

#include <cstdlib>
#include <ctime>

namespace ormivale::testing {

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
    // An unset TZ stays distinct from an empty one.
    if (const char* current = std::getenv("TZ")) previous_ = current;
    ::setenv("TZ", zone.c_str(), 1);
    ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (previous_) {
        ::setenv("TZ", previous_->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

} // namespace ormivale::testing
