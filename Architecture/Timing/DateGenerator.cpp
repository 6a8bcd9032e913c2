/*
 * Fills in `now` in three ways: reading the system clock at each call, returning a captured date,
 * or reporting the call as unimplemented.
 */
#include "Architecture/Timing/DateGenerator.hpp"

#include "Architecture/Dependencies/Unimplemented.hpp"

namespace ormivale {

DateGenerator DateGenerator::live() {
    return {.now = [] { return std::chrono::system_clock::now(); }};
}

DateGenerator DateGenerator::constant(Date date) {
    return {.now = [date] { return date; }};
}

DateGenerator DateGenerator::unimplemented() {
    return {.now = unimplementedFunction<Date()>("DateGenerator", "now")};
}

} // namespace ormivale
