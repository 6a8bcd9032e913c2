#pragma once

#include <stop_token>

namespace ormivale {

// Long work takes a std::stop_token and checks it cooperatively: passes over a tree check every
// 4,096 items or once per chunk of 65,536 rows.
inline constexpr unsigned cancellationCheckInterval = 4096;
inline constexpr unsigned cancellationChunkRows = 65536;

// Thrown inside one operation to unwind a cancelled pass; caught before it leaves the module.
struct CancellationError {};

inline void checkCancellation(const std::stop_token& token) {
    if (token.stop_requested()) throw CancellationError{};
}

} // namespace ormivale
