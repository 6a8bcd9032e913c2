/*
 * Asks the allocator what a heap block really takes, either one already held or a throwaway made
 * for measuring.
 */
#include "OrmivaleCore/FileTree/StoreColumnUsage.hpp"

#include <cstdlib>
#include <malloc.h>

namespace ormivale {

ptrdiff_t StoreColumnUsage::allocatedBlockBytes(const void* block) {
    if (block == nullptr) return 0;
    return static_cast<ptrdiff_t>(malloc_usable_size(const_cast<void*>(block)));
}

ptrdiff_t StoreColumnUsage::freshAllocationBytes(size_t bytes) {
    void* block = std::malloc(bytes + 32);
    if (block == nullptr) return 0;
    // Read before the free, since a freed block may not be measured.
    const auto usable = static_cast<ptrdiff_t>(malloc_usable_size(block));
    std::free(block);
    return usable;
}

} // namespace ormivale
