#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace ormivale {

// Memory for one large column, in chunks of shared anonymous pages that copies of the column
// share until one of them writes: a copy maps the same pages (no byte is copied), and a write
// copies only the chunk it falls in. Old trees and their edited successors therefore share every
// page an edit did not touch, and an edit costs in proportion to what it changed.
//
// The chunks are laid out back to back in one reserved address range, so the column stays one
// contiguous array. Not safe for concurrent writes; copying while others read is safe.
class PageSharing {
public:
    // Small chunks keep an edit's copies small: refreshing one folder writes a few dozen places
    // scattered over the columns, and each costs one chunk.
    static constexpr size_t chunkBytes = size_t{16} << 10;
    // Every run of chunks lying back to back in one segment is one mapping of the system's: a
    // column whose scattered edits split it into more runs than this is copied into one segment
    // again, so that neither the process's mappings nor the cost of copying a column grow
    // without bound.
    static constexpr size_t maximumRunCount = 256;

    PageSharing() = default;
    // Room for `bytes` (rounded up to whole chunks), all written by this column alone.
    explicit PageSharing(size_t bytes);
    // A copy sharing every chunk with `other`.
    PageSharing(const PageSharing& other);
    PageSharing(PageSharing&& other) noexcept;
    PageSharing& operator=(PageSharing other) noexcept;
    ~PageSharing();

    std::byte* data() const { return base_; }
    size_t capacity() const { return chunks_.size() * chunkBytes; }

    // Makes the chunks holding bytes [from, to) this column's own, copying those still shared.
    void makeWritable(size_t from, size_t to);
    // Whether the byte lies in a chunk this column may write without copying.
    bool isWritable(size_t byte) const { return chunks_[byte / chunkBytes].use_count() == 1; }
    // Makes the pages of bytes [from, to) at once, ahead of writing them all.
    void populate(size_t from, size_t to);
    // Room for at least `bytes`, keeping the contents; the address may change.
    void grow(size_t bytes);
    // Gives back the chunks past the first `bytes` (rounded up to whole chunks).
    void shrink(size_t bytes);
    // The number of separately mapped runs of chunks.
    size_t runCount() const { return runCount_; }

private:
    struct Segment;
    struct Chunk;

    void reserve(size_t bytes);
    void mapChunksAt(std::byte* target) const;
    void mapFresh(size_t firstChunk, size_t count);
    void release();
    // Frees the pages of chunks [first, end) that no other column shares, ahead of dropping them.
    void freeUnsharedChunks(size_t first, size_t end);
    // Whether chunk `index` continues the run of the chunk before it.
    bool continuesRun(size_t index) const;
    size_t runBreaks(size_t first, size_t end) const;
    void consolidate();

    std::byte* base_ = nullptr;
    size_t reserved_ = 0;
    std::vector<std::shared_ptr<Chunk>> chunks_;
    size_t runCount_ = 0;
};

} // namespace ormivale
