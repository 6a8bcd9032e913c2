#include "OrmivaleCore/FileTree/PageSharing.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace ormivale {

// One run of shared anonymous pages, kept mapped once ("the keeper") for as long as any chunk
// of it is in use: columns map their chunks as further views of the keeper's pages.
struct PageSharing::Segment {
    std::byte* keeper = nullptr;
    size_t bytes = 0;

    // `filled`: the pages are about to be written whole, so they are made at once, not one
    // fault at a time.
    explicit Segment(size_t size, bool filled = false) : bytes(size) {
        void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        keeper = static_cast<std::byte*>(mapped);
        // Made writable at once: populating a shared mapping while mapping it only reads.
        if (filled) madvise(keeper, bytes, MADV_POPULATE_WRITE);
    }
    ~Segment() { munmap(keeper, bytes); }
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;
};

// One chunk of a segment. When no column uses it any more its pages are freed at once: shared
// pages belong to the segment, which other chunks may keep alive much longer.
struct PageSharing::Chunk {
    std::shared_ptr<Segment> segment;
    size_t offset = 0;

    // Set where the pages were freed already, with those of the chunks beside it.
    bool pagesFreed = false;

    Chunk(std::shared_ptr<Segment> of, size_t at) : segment(std::move(of)), offset(at) {}
    ~Chunk() {
        if (!pagesFreed) madvise(segment->keeper + offset, chunkBytes, MADV_REMOVE);
    }
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;
};

namespace {

std::byte* reservedRange(size_t bytes) {
    void* mapped = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    return static_cast<std::byte*>(mapped);
}

// Maps `bytes` of the keeper's pages from `source` again at `target`, replacing what was there.
void mapAgain(std::byte* source, size_t bytes, std::byte* target) {
    if (mremap(source, 0, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, target) == MAP_FAILED) throw std::bad_alloc();
}

size_t chunksFor(size_t bytes) { return (bytes + PageSharing::chunkBytes - 1) / PageSharing::chunkBytes; }

} // namespace

PageSharing::PageSharing(size_t bytes) {
    const size_t count = std::max<size_t>(chunksFor(bytes), 1);
    reserve(count * chunkBytes);
    mapFresh(0, count);
}

PageSharing::PageSharing(const PageSharing& other) {
    if (other.chunks_.empty()) return;
    reserve(other.reserved_);
    chunks_ = other.chunks_;
    runCount_ = other.runCount_;
    mapChunksAt(base_);
}

bool PageSharing::continuesRun(size_t index) const {
    return index > 0 && chunks_[index]->segment == chunks_[index - 1]->segment &&
           chunks_[index]->offset == chunks_[index - 1]->offset + chunkBytes;
}

// The chunks in [first, end) that begin a run of their own.
size_t PageSharing::runBreaks(size_t first, size_t end) const {
    size_t breaks = 0;
    for (size_t index = first; index < end; ++index) breaks += !continuesRun(index);
    return breaks;
}

void PageSharing::mapChunksAt(std::byte* target) const {
    // Runs of chunks that lie back to back in one segment are mapped with one call.
    for (size_t first = 0; first < chunks_.size();) {
        size_t end = first + 1;
        while (end < chunks_.size() && continuesRun(end)) ++end;
        mapAgain(chunks_[first]->segment->keeper + chunks_[first]->offset, (end - first) * chunkBytes,
                 target + first * chunkBytes);
        first = end;
    }
}

PageSharing::PageSharing(PageSharing&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)), reserved_(std::exchange(other.reserved_, 0)),
      chunks_(std::move(other.chunks_)), runCount_(std::exchange(other.runCount_, 0)) {
    other.chunks_.clear();
}

PageSharing& PageSharing::operator=(PageSharing other) noexcept {
    std::swap(base_, other.base_);
    std::swap(reserved_, other.reserved_);
    std::swap(chunks_, other.chunks_);
    std::swap(runCount_, other.runCount_);
    return *this;
}

PageSharing::~PageSharing() { release(); }

void PageSharing::release() {
    if (base_) munmap(base_, reserved_);
    base_ = nullptr;
    reserved_ = 0;
    freeUnsharedChunks(0, chunks_.size());
    chunks_.clear();
    runCount_ = 0;
}

// A large tree's columns hold thousands of chunks: freeing them one call each made destroying
// the tree of /usr cost hundreds of calls, each stopping every thread of the process to flush
// its address translations.
void PageSharing::freeUnsharedChunks(size_t first, size_t end) {
    for (size_t index = first; index < end;) {
        if (chunks_[index].use_count() != 1) {
            ++index;
            continue;
        }
        const Chunk& head = *chunks_[index];
        size_t runEnd = index + 1;
        while (runEnd < end && chunks_[runEnd].use_count() == 1 && chunks_[runEnd]->segment == head.segment &&
               chunks_[runEnd]->offset == chunks_[runEnd - 1]->offset + chunkBytes) {
            ++runEnd;
        }
        // Chunks that are all that keep their segment need no call: its pages go with its mapping.
        const auto count = static_cast<long>(runEnd - index);
        if (head.segment.use_count() != count) {
            madvise(head.segment->keeper + head.offset, static_cast<size_t>(count) * chunkBytes, MADV_REMOVE);
        }
        for (size_t freed = index; freed < runEnd; ++freed) chunks_[freed]->pagesFreed = true;
        index = runEnd;
    }
}

void PageSharing::reserve(size_t bytes) {
    base_ = reservedRange(bytes);
    reserved_ = bytes;
}

void PageSharing::mapFresh(size_t firstChunk, size_t count) {
    if (count == 0) return;
    auto segment = std::make_shared<Segment>(count * chunkBytes);
    mapAgain(segment->keeper, count * chunkBytes, base_ + firstChunk * chunkBytes);
    chunks_.resize(firstChunk + count);
    for (size_t index = 0; index < count; ++index) {
        chunks_[firstChunk + index] = std::make_shared<Chunk>(segment, index * chunkBytes);
    }
    ++runCount_;
}

void PageSharing::makeWritable(size_t from, size_t to) {
    if (from >= to) return;
    const size_t last = std::min(chunksFor(to), chunks_.size());
    for (size_t first = from / chunkBytes; first < last;) {
        if (chunks_[first].use_count() == 1) {
            ++first;
            continue;
        }
        size_t end = first + 1;
        while (end < last && chunks_[end].use_count() > 1) ++end;
        // The shared chunks get pages of their own, filled from the pages they showed so far.
        const size_t bytes = (end - first) * chunkBytes;
        auto segment = std::make_shared<Segment>(bytes, true);
        std::memcpy(segment->keeper, base_ + first * chunkBytes, bytes);
        mapAgain(segment->keeper, bytes, base_ + first * chunkBytes);
        madvise(base_ + first * chunkBytes, bytes, MADV_POPULATE_WRITE);
        // Only the breaks at the copied chunks and at the chunk after them can change.
        const size_t checkedEnd = std::min(end + 1, chunks_.size());
        runCount_ -= runBreaks(first, checkedEnd);
        for (size_t index = first; index < end; ++index) {
            chunks_[index] = std::make_shared<Chunk>(segment, (index - first) * chunkBytes);
        }
        runCount_ += runBreaks(first, checkedEnd);
        first = end;
    }
    if (runCount_ > maximumRunCount) consolidate();
}

void PageSharing::consolidate() {
    const size_t bytes = chunks_.size() * chunkBytes;
    auto segment = std::make_shared<Segment>(bytes, true);
    std::memcpy(segment->keeper, base_, bytes);
    mapAgain(segment->keeper, bytes, base_);
    for (size_t index = 0; index < chunks_.size(); ++index) {
        chunks_[index] = std::make_shared<Chunk>(segment, index * chunkBytes);
    }
    runCount_ = 1;
}

void PageSharing::populate(size_t from, size_t to) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t first = from / page * page;
    const size_t end = std::min(capacity(), to);
    if (first < end) madvise(base_ + first, end - first, MADV_POPULATE_WRITE);
}

void PageSharing::grow(size_t bytes) {
    const size_t needed = chunksFor(bytes);
    if (needed <= chunks_.size()) return;
    if (needed * chunkBytes > reserved_) {
        // A larger range: the chunks are mapped there again, not copied.
        const size_t larger = std::max(needed * chunkBytes, reserved_ * 2);
        std::byte* range = reservedRange(larger);
        mapChunksAt(range);
        munmap(base_, reserved_);
        base_ = range;
        reserved_ = larger;
    }
    mapFresh(chunks_.size(), needed - chunks_.size());
}

void PageSharing::shrink(size_t bytes) {
    const size_t kept = chunksFor(bytes);
    if (kept >= chunks_.size()) return;
    std::byte* from = base_ + kept * chunkBytes;
    const size_t dropped = (chunks_.size() - kept) * chunkBytes;
    if (mmap(from, dropped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0) == MAP_FAILED) {
        return;
    }
    freeUnsharedChunks(kept, chunks_.size());
    chunks_.resize(kept);
    runCount_ = runBreaks(0, kept);
}

} // namespace ormivale
