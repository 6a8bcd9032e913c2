/*
 * Checks the reader that loads the columns of a saved scan from their stored parts. Each database
 * here holds just the columns table, filled with zero bytes, because the length rules depend on
 * part sizes and not on content. A reader works from two prepared statements, one for a column's
 * summary and one for its parts, together with the item count and a byte budget that successful
 * reads use up. Once a visit fails, the reader remembers the error and leaves the columns visited
 * later untouched.
 */
#include "OrmivaleCore/SQLite/SQLiteDatabase.hpp"
#include "OrmivaleCore/SQLite/SQLiteStatement.hpp"
#include "OrmivaleCore/SavedScans/ColumnReader.hpp"
#include "OrmivaleCore/SavedScans/ColumnWriter.hpp"
#include "OrmivaleCore/SavedScans/SavedScanFormat.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

// One row of the columns table without its name; byteCount is how many zero bytes the part holds.
struct ColumnPart {
    int64_t part;
    int64_t elementSize;
    size_t byteCount;
};

// A database holding only the columns table, filled with zero bytes in the given parts.
std::shared_ptr<SQLiteDatabase> columnsDatabase(const std::string& path, const std::string& name,
                                                const std::vector<ColumnPart>& parts) {
    auto database = SQLiteDatabase::open(URL::fileURL(path), SQLiteDatabase::Access::readWriteCreate).value();
    EXPECT_TRUE(database->execute(std::string(SavedScanFormat::createColumnsTable)));
    // zeroblob lets SQLite make the bytes itself, so a part of 16 MiB needs no buffer in the test.
    auto insert = database->statement("INSERT INTO columns VALUES (?, ?, ?, zeroblob(?))").value();
    for (const ColumnPart& part : parts) {
        // The same statement serves each part: binding after the previous step starts it again.
        // The chain stops at the first call that fails.
        EXPECT_TRUE(insert.bindText(name, 1) && insert.bindInteger(part.part, 2) &&
                    insert.bindInteger(part.elementSize, 3) &&
                    insert.bindInteger(static_cast<int64_t>(part.byteCount), 4) && insert.step());
    }
    return database;
}

// Fixed columns need an exact length: 3 sizes of 8 bytes are 24 bytes. Names may take up to 1020
// bytes for each item, so 2 items allow 2040. Folders must be whole 16-byte rows, no more than
// there are items: 32 bytes are 2 rows, 64 would be 4 for 3 items. Totals come in blocks of 11
// values for a folder, so 2 folders take 2 * 11 * 8 = 176 bytes.
TEST(ColumnReader, MeasuresEveryColumnAgainstItsRule) {
    // With this limit, MiB16 / 8 + 1 elements are one more than a single part can hold, so they
    // need a second part of 8 bytes.
    constexpr size_t MiB16 = SavedScanFormat::partByteLimit;
    const struct {
        const char* column;
        const char* name;
        size_t elementSize;
        uint64_t itemCount;
        std::vector<ColumnPart> parts;
        bool accepted;
    } cases[] = {
        {"exact count", "sizes", 8, 3, {{0, 8, 24}}, true},
        {"one element short", "sizes", 8, 3, {{0, 8, 16}}, false},
        {"one element over", "sizes", 8, 3, {{0, 8, 32}}, false},
        {"no parts", "sizes", 8, 3, {}, false},
        {"wrong element size", "sizes", 8, 3, {{0, 4, 24}}, false},
        {"mixed element sizes", "sizes", 8, 3, {{0, 8, 16}, {1, 4, 8}}, false},
        {"two parts that add up", "sizes", 8, 3, {{0, 8, 16}, {1, 8, 8}}, true},
        {"a full part and the rest", "sizes", 8, MiB16 / 8 + 1, {{0, 8, MiB16}, {1, 8, 8}}, true},
        {"a part longer than 16 MiB", "sizes", 8, MiB16 / 8 + 1, {{0, 8, MiB16 + 8}}, false},
        {"names at the limit", "nameBytes", 1, 2, {{0, 1, 2040}}, true},
        {"names past the limit", "nameBytes", 1, 2, {{0, 1, 2041}}, false},
        {"no name bytes at all", "nameBytes", 1, 2, {{0, 1, 0}}, true},
        {"folders fewer than items", "folders", 16, 3, {{0, 16, 32}}, true},
        {"folders more than items", "folders", 16, 3, {{0, 16, 64}}, false},
        {"a part of a folder", "folders", 16, 3, {{0, 16, 24}}, false},
        {"totals of two folders", "kindTotals", 8, 3, {{0, 8, 176}}, true},
        {"totals cut short", "kindTotals", 8, 3, {{0, 8, 168}}, false},
        {"totals of more folders than items", "kindTotals", 8, 3, {{0, 8, 352}}, false},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        auto database = columnsDatabase(folder / "c.db", c.name, c.parts);
        auto summary = database->statement(std::string(SavedScanFormat::selectColumnSummary)).value();
        auto parts = database->statement(std::string(SavedScanFormat::selectColumnParts)).value();
        // The budget of 2^40 bytes is far above the sizes in the table, so only the column rules
        // decide a case.
        ColumnReader reader(summary, parts, c.itemCount, uint64_t{1} << 40);
        bool accepted = false;
        size_t byteCount = 0;
        // The element type of read is fixed at compile time, so the size in the table picks one of
        // three instantiations.
        if (c.elementSize == 8) {
            auto values = reader.read<int64_t>(c.name);
            accepted = values.hasValue();
            if (accepted) byteCount = values->size() * 8;
        } else if (c.elementSize == 16) {
            auto values = reader.read<std::array<uint32_t, 4>>(c.name);
            accepted = values.hasValue();
            if (accepted) byteCount = values->size() * 16;
        } else {
            auto values = reader.read<uint8_t>(c.name);
            accepted = values.hasValue();
            if (accepted) byteCount = values->size();
        }
        EXPECT_EQ(accepted, c.accepted) << c.column;
        if (accepted) {
            const size_t expected = std::accumulate(c.parts.begin(), c.parts.end(), size_t{0},
                                                    [](size_t sum, const ColumnPart& p) { return sum + p.byteCount; });
            EXPECT_EQ(byteCount, expected) << c.column;
        }
    }
}

TEST(ColumnReader, NeverAllocatesMoreThanTheFileCanHold) {
    TemporaryFolder folder;
    auto database = columnsDatabase(folder / "c.db", "sizes", {{0, 8, 800}});
    auto summary = database->statement(std::string(SavedScanFormat::selectColumnSummary)).value();
    auto parts = database->statement(std::string(SavedScanFormat::selectColumnParts)).value();
    // 100 items of 8 bytes need 800 bytes, so a budget of 799 is one too small, while 800 is
    // accepted and used up to 0.
    ColumnReader tight(summary, parts, 100, 799);
    EXPECT_FALSE(tight.read<int64_t>("sizes"));
    ColumnReader enough(summary, parts, 100, 800);
    EXPECT_TRUE(enough.read<int64_t>("sizes"));
    EXPECT_EQ(enough.remainingByteBudget(), 0u);
}

// 0xFFFFFFFF is the largest end that fits 32 bits and 2^32 the first that does not. A -1 must be
// refused, not wrapped round to 0xFFFFFFFF.
TEST(ColumnReader, NarrowsWideNameEnds) {
    const struct {
        std::vector<int64_t> wide;
        bool accepted;
    } cases[] = {
        {{0, 5, 0xFFFFFFFF}, true},
        {{0, int64_t{1} << 32}, false},
        {{-1}, false},
        {{}, true},
    };
    for (const auto& c : cases) {
        auto narrow = ColumnReader::narrowed(c.wide);
        ASSERT_EQ(narrow.hasValue(), c.accepted) << ::testing::PrintToString(c.wide);
        if (c.accepted) {
            // Widening the result again and comparing it with the input shows that no value
            // changed on the way.
            EXPECT_EQ(std::vector<int64_t>(narrow->begin(), narrow->end()), c.wide);
        }
    }
}

TEST(ColumnReader, AfterTheFirstFailureVisitsDoNothing) {
    TemporaryFolder folder;
    auto database = columnsDatabase(folder / "c.db", "parents", {{0, 4, 8}});
    auto summary = database->statement(std::string(SavedScanFormat::selectColumnSummary)).value();
    auto parts = database->statement(std::string(SavedScanFormat::selectColumnParts)).value();
    ColumnReader reader(summary, parts, 2, 1000);
    // Both vectors start with a 7 that is not in the file, so a column that was read would show as
    // a change.
    std::vector<uint32_t> missing{7}, parents{7};
    reader("order", missing);
    ASSERT_EQ(reader.error(), SavedScanError::damaged);
    // This column is sound, 2 items of 4 bytes, and on a fresh reader would replace the 7 with two
    // zeros. Only the remembered failure of "order" keeps it out.
    reader("parents", parents);
    EXPECT_EQ(parents, std::vector<uint32_t>{7}) << "a later column must be left alone";
}

} // namespace
} // namespace ormivale
