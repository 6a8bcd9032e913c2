#include "OrmivaleCore/FileTree/Column.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"
#include "OrmivaleCore/Scanning/FolderListing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace ormivale {
namespace {

// Enough values to lie in shared pages, over several chunks.
constexpr size_t largeCount = 3 * Column<uint32_t>::sharedBytes / sizeof(uint32_t) + 123;
constexpr size_t perChunk = PageSharing::chunkBytes / sizeof(uint32_t);

Column<uint32_t> counting(size_t count) {
    Column<uint32_t> column;
    for (size_t value = 0; value < count; ++value) column.push_back(static_cast<uint32_t>(value));
    return column;
}

std::vector<uint32_t> valuesOf(const Column<uint32_t>& column) { return {column.begin(), column.end()}; }

// A copy and its source never see each other's writes, however the write is made, in a small
// column (one heap block) as in a large one (shared pages).
TEST(Column, ACopyAndItsSourceAreIndependent) {
    struct Case {
        const char* name;
        std::function<void(Column<uint32_t>&)> write;
    };
    const std::vector<Case> writes = {
        {"one element", [](Column<uint32_t>& c) { c[5] = 99; }},
        {"the last element", [](Column<uint32_t>& c) { c[c.size() - 1] = 99; }},
        {"a range across a chunk boundary",
         [](Column<uint32_t>& c) {
             for (uint32_t& value : c.writable(std::min(perChunk, c.size() / 2) - 2, 4)) value = 99;
         }},
        {"appended values", [](Column<uint32_t>& c) { c.push_back(99); c.push_back(98); }},
        {"appended past the reserved room", [](Column<uint32_t>& c) { c.resize(c.size() * 5, 7); }},
        {"cut and trimmed", [](Column<uint32_t>& c) { c.resize(perChunk + 1); c.shrink_to_fit(); }},
        {"sorted whole", [](Column<uint32_t>& c) { std::sort(c.begin(), c.end(), std::greater<>()); }},
    };
    for (const size_t count : {size_t{1000}, perChunk * 2, largeCount}) {
        for (const Case& write : writes) {
            SCOPED_TRACE(std::string(write.name) + ", " + std::to_string(count) + " values");
            Column<uint32_t> source = counting(count);
            const std::vector<uint32_t> before = valuesOf(source);
            Column<uint32_t> copy = source;
            EXPECT_EQ(copy, source);
            write.write(copy);
            EXPECT_EQ(valuesOf(source), before) << "the source changed";
            Column<uint32_t> reference(before);
            write.write(reference);
            EXPECT_EQ(valuesOf(copy), valuesOf(reference));
            // Writing the source afterwards leaves the copy alone too.
            source[0] = 12345;
            EXPECT_EQ(valuesOf(copy), valuesOf(reference));
        }
    }
}

size_t mappingCount() {
    std::ifstream maps("/proc/self/maps");
    size_t count = 0;
    for (std::string line; std::getline(maps, line);) ++count;
    return count;
}

// Edits scattered over a column, each in a copy of the one before (a tree refreshed again and
// again in different places): every copy shows exactly its own values, and the column is joined
// into one mapping again before its runs can pile up.
TEST(PageSharing, ScatteredEditsNeverPileUpMappings) {
    constexpr size_t chunks = PageSharing::maximumRunCount + 64;
    constexpr size_t perChunkValues = PageSharing::chunkBytes / sizeof(uint64_t);
    const auto value = [](const PageSharing& pages, size_t index) {
        return reinterpret_cast<const uint64_t*>(pages.data())[index];
    };
    PageSharing pages(chunks * PageSharing::chunkBytes);
    auto* values = reinterpret_cast<uint64_t*>(pages.data());
    for (size_t index = 0; index < chunks * perChunkValues; ++index) values[index] = index;
    const size_t mappingsBefore = mappingCount();
    std::vector<uint64_t> expected(chunks);
    for (size_t chunk = 0; chunk < chunks; ++chunk) expected[chunk] = chunk * perChunkValues;
    std::vector<PageSharing> generations;
    size_t largestRunCount = 0;
    for (size_t step = 0; step < chunks; ++step) {
        PageSharing next = pages;
        const size_t chunk = (step * 7) % chunks; // every chunk, never two neighbours in a row
        const size_t index = chunk * perChunkValues;
        next.makeWritable(index * sizeof(uint64_t), (index + 1) * sizeof(uint64_t));
        reinterpret_cast<uint64_t*>(next.data())[index] = 1'000'000 + step;
        ASSERT_EQ(value(pages, index), expected[chunk]) << "step " << step << ": the source changed";
        expected[chunk] = 1'000'000 + step;
        largestRunCount = std::max(largestRunCount, next.runCount());
        if (step % 32 == 0) generations.push_back(pages); // some older trees stay alive
        pages = std::move(next);
    }
    for (size_t chunk = 0; chunk < chunks; ++chunk) {
        ASSERT_EQ(value(pages, chunk * perChunkValues), expected[chunk]) << chunk;
        ASSERT_EQ(value(pages, chunk * perChunkValues + 1), chunk * perChunkValues + 1) << chunk;
    }
    EXPECT_LE(largestRunCount, PageSharing::maximumRunCount);
    EXPECT_LT(mappingCount(), mappingsBefore + (generations.size() + 2) * (PageSharing::maximumRunCount + 2));
    EXPECT_EQ(value(generations.front(), 5), 5u);
}

// The system's shared memory in use, in KiB.
long systemSharedKiB() {
    std::ifstream meminfo("/proc/meminfo");
    for (std::string line; std::getline(meminfo, line);) {
        if (line.rfind("Shmem:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

// When a column goes, the pages of the chunks no other column shows go back to the system at
// once, even though a copy still shows other chunks of the same pages; the chunks the copy shows
// keep their values. The system's count is shared with every other process, so a few tries are
// allowed for one where nothing else moved it.
TEST(PageSharing, PagesNoColumnShowsAnyMoreGoBack) {
    constexpr size_t chunks = 4096; // 64 MiB
    constexpr size_t half = chunks / 2 * PageSharing::chunkBytes;
    constexpr long halfKiB = long(half / 1024);
    long freedKiB = 0;
    for (int attempt = 0; attempt < 3 && !(freedKiB > halfKiB / 2 && freedKiB < halfKiB * 3 / 2); ++attempt) {
        auto source = std::make_unique<PageSharing>(chunks * PageSharing::chunkBytes);
        std::memset(source->data(), 7, chunks * PageSharing::chunkBytes);
        PageSharing copy = *source;
        copy.makeWritable(0, half); // the copy's first half now has pages of its own
        const long before = systemSharedKiB();
        ASSERT_GT(before, 0) << "this system does not count shared memory";
        source.reset();
        freedKiB = before - systemSharedKiB();
        EXPECT_EQ(copy.data()[half], std::byte{7});
        EXPECT_EQ(copy.data()[2 * half - 1], std::byte{7});
    }
    EXPECT_GT(freedKiB, halfKiB / 2) << "freed " << freedKiB << " KiB of the " << halfKiB
                                     << " KiB only the source showed";
    EXPECT_LT(freedKiB, halfKiB * 3 / 2) << "freed " << freedKiB << " KiB, more than the source alone showed";
}

TEST(Column, LargeColumnsSharePagesAndOutliveEachOther) {
    auto source = std::make_unique<Column<uint32_t>>(counting(largeCount));
    EXPECT_TRUE(source->sharesPages());
    EXPECT_FALSE(counting(1000).sharesPages());
    Column<uint32_t> copy = *source;
    EXPECT_TRUE(copy.sharesPages());
    EXPECT_NE(copy.data(), source->data());
    Column<uint32_t> copyOfCopy = copy;
    copy[1] = 7;
    source.reset(); // the pages still shown by the copies stay
    EXPECT_EQ(copy[1], 7u);
    EXPECT_EQ(copyOfCopy[1], 1u);
    EXPECT_EQ(copyOfCopy[largeCount - 1], largeCount - 1);
    // Trimmed below the sharing size, the values move into a heap block.
    copyOfCopy.resize(10);
    copyOfCopy.shrink_to_fit();
    EXPECT_FALSE(copyOfCopy.sharesPages());
    EXPECT_EQ(valuesOf(copyOfCopy), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Edits of a copy of large records (removal, new contents, appended rows) leave the records
// they were copied from exactly as they were.
TEST(Column, EditsOfLargeRecordsLeaveTheirSourceIntact) {
    FolderListing files;
    for (size_t index = 0; index < largeCount; ++index) {
        const std::string name = "f" + std::to_string(index);
        files.nameBytes.insert(files.nameBytes.end(), name.begin(), name.end());
        files.items.push_back({int64_t(index % 977), files.nameBytes.size(), 1, 2, FileRecordKind::file});
    }
    FolderListing folders;
    for (const std::string name : {"a", "b"}) {
        folders.nameBytes.insert(folders.nameBytes.end(), name.begin(), name.end());
        folders.items.push_back({0, folders.nameBytes.size(), 1, 2, FileRecordKind::folder});
    }
    FileRecords records = FileRecords::withRoot("root", 0, FileRecordKind::folder, 1, 2);
    const uint32_t first = *records.appendChildren(folders, 0);
    records.appendChildren(files, first);
    records.finish(first);
    records.finish(first + 1);
    records.finish(0);
    ASSERT_TRUE(records.sizes.sharesPages());
    const FileRecords deepCopy = [&] {
        FileRecords copy;
        records.forEachColumn([&](std::string_view name, const auto& column) {
            copy.forEachColumn([&](std::string_view other, auto& into) {
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(column)>, std::remove_cvref_t<decltype(into)>>) {
                    if (name == other) into.assign(column.begin(), column.end());
                }
            });
        });
        return copy;
    }();

    FileRecords edited = records.copySharingPages();
    edited.remove(first + 2 + 5);
    edited.replaceContents(first + 1, first, records);
    EXPECT_EQ(records, deepCopy);
    EXPECT_EQ(edited.folder(0).itemCount, 2 * largeCount + 1);
    EXPECT_EQ(edited.sizes[0], 2 * records.sizes[first] - records.sizes[first + 2 + 5]);
}

} // namespace
} // namespace ormivale
