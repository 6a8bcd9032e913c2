#pragma once

#include "OrmivaleCore/Foundation/Sanitizers.hpp"

#include <malloc.h>

namespace ormivale {

// The C library's allocator is asked to hand memory back only where it is the allocator in use:
// under a sanitizer its calls reach an allocator that never served the program, and they upset
// its per-thread bookkeeping at thread exit.
#if ORMIVALE_ADDRESS_SANITIZER || ORMIVALE_THREAD_SANITIZER
inline constexpr bool systemAllocatorInUse = false;
#else
inline constexpr bool systemAllocatorInUse = true;
#endif

// Returns the free memory at the top of the heap and of every arena to the system.
inline void returnFreedMemoryToSystem() {
    if constexpr (systemAllocatorInUse) malloc_trim(0);
}

// Freed blocks at least this large go straight back to the system.
inline void setMemoryMapThreshold(int bytes) {
    if constexpr (systemAllocatorInUse) mallopt(M_MMAP_THRESHOLD, bytes);
}

// Free memory at the top of the heap or of an arena goes back to the system once it exceeds
// this; the C library's default is 128 KiB.
inline void setTrimThreshold(int bytes) {
    if constexpr (systemAllocatorInUse) mallopt(M_TRIM_THRESHOLD, bytes);
}

} // namespace ormivale
