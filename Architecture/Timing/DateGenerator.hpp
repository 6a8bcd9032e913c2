#pragma once

#include <chrono>
#include <functional>

namespace ormivale {

// The current date for a feature: the system clock in the application, a fixed date in tests.
struct DateGenerator {
    using Date = std::chrono::system_clock::time_point;

    std::function<Date()> now;

    static DateGenerator live();
    static DateGenerator constant(Date date);
    // Reports "Unimplemented: 'DateGenerator.now'".
    static DateGenerator unimplemented();
};

} // namespace ormivale
