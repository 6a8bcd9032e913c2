/*
 * Exercises the SQLite wrapper on real database files, made in a temporary folder for each test. A
 * connection hands out statements; parameters are bound by numbers starting at 1, step moves the
 * statement on, and columns are then read by numbers starting at 0. A step has three outcomes: a
 * failure carrying a code and a text, true for a row ready to be read, and false once the
 * statement is done. Binding after a finished step starts the statement again without an explicit
 * reset.
 */
#include "OrmivaleCore/SQLite/SQLiteDatabase.hpp"
#include "OrmivaleCore/SQLite/SQLiteStatement.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <vector>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

// Returns null after recording a non-fatal failure, so the caller must assert on the pointer
// before using it.
std::shared_ptr<SQLiteDatabase> openOrFail(const std::string& path, SQLiteDatabase::Access access) {
    auto database = SQLiteDatabase::open(URL::fileURL(path), access);
    if (!database) {
        ADD_FAILURE() << database.error().description;
        return nullptr;
    }
    return std::move(database).value();
}

TEST(SQLiteDatabase, OpeningAMissingFile) {
    TemporaryFolder folder;
    const std::string path = folder / "missing.db";
    auto readOnly = SQLiteDatabase::open(URL::fileURL(path), SQLiteDatabase::Access::readOnly);
    ASSERT_FALSE(readOnly);
    EXPECT_EQ(readOnly.error().code, SQLITE_CANTOPEN);
    struct stat info {};
    EXPECT_NE(stat(path.c_str(), &info), 0) << "a read-only open must not create the file";

    // Uses the same path as the read-only attempt, so it has to come after the stat check: this
    // open creates the file.
    auto created = openOrFail(path, SQLiteDatabase::Access::readWriteCreate);
    ASSERT_TRUE(created);
    auto count = created->statement("SELECT count(*) FROM sqlite_schema");
    ASSERT_TRUE(count);
    // count(*) yields one row even over an empty table, so the step is true and the 0 is read from
    // a real row.
    ASSERT_TRUE(count->step().value());
    EXPECT_EQ(count->integer(0), 0);
}

TEST(SQLiteDatabase, PreparingTextsWithoutAStatementFails) {
    TemporaryFolder folder;
    auto database = openOrFail(folder / "a.db", SQLiteDatabase::Access::readWriteCreate);
    ASSERT_TRUE(database);
    // For the first three texts SQLite's prepare reports success but gives no statement, so the
    // wrapper has to turn that into an error of its own. Only the last text is a syntax error that
    // SQLite reports itself.
    for (const char* sql : {"", "   ", "-- only a comment", "SELEKT 1"}) {
        auto statement = database->statement(sql);
        ASSERT_FALSE(statement) << '"' << sql << '"';
        EXPECT_NE(statement.error().code, SQLITE_OK) << sql;
        EXPECT_FALSE(statement.error().description.empty()) << sql;
    }
    EXPECT_FALSE(database->execute("CREATE TABLE broken (").hasValue());
}

TEST(SQLiteStatement, StepsThroughRowsThenDone) {
    TemporaryFolder folder;
    auto database = openOrFail(folder / "a.db", SQLiteDatabase::Access::readWriteCreate);
    ASSERT_TRUE(database);
    ASSERT_TRUE(database->execute("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2);"));
    auto select = database->statement("SELECT a FROM t ORDER BY a");
    ASSERT_TRUE(select);
    std::vector<int64_t> values;
    while (true) {
        auto row = select->step();
        ASSERT_TRUE(row);
        // The result was checked for failure above; the bool inside it is false when no row is
        // left, so column 0 must not be read then.
        if (!*row) break;
        values.push_back(select->integer(0));
    }
    EXPECT_EQ(values, (std::vector<int64_t>{1, 2}));
}

TEST(SQLiteStatement, BindingAfterDoneKeepsTheOtherBindings) {
    TemporaryFolder folder;
    auto database = openOrFail(folder / "a.db", SQLiteDatabase::Access::readWriteCreate);
    ASSERT_TRUE(database);
    ASSERT_TRUE(database->execute("CREATE TABLE t (k TEXT, v REAL, n INTEGER);"));
    auto insert = database->statement("INSERT INTO t (k, v, n) VALUES (?, ?, ?)");
    ASSERT_TRUE(insert);
    ASSERT_TRUE(insert->bindText("first", 1));
    ASSERT_TRUE(insert->bindReal(1.5, 2));
    ASSERT_TRUE(insert->bindInteger(-7, 3));
    // An INSERT gives no rows, so a successful step is false here, not true.
    ASSERT_EQ(insert->step().value(), false);
    // No reset between the two rows: binding resets.
    ASSERT_TRUE(insert->bindText("second", 1));
    // Only parameter 1 was bound again. The second row takes 1.5 and -7 from the first round,
    // because an SQLite reset leaves bindings in place.
    ASSERT_EQ(insert->step().value(), false);

    auto select = database->statement("SELECT k, v, n FROM t ORDER BY rowid");
    ASSERT_TRUE(select);
    for (const char* key : {"first", "second"}) {
        ASSERT_TRUE(select->step().value());
        EXPECT_EQ(select->text(0), key);
        EXPECT_EQ(select->real(1), 1.5);
        EXPECT_EQ(select->integer(2), -7);
    }
    EXPECT_FALSE(select->step().value());
}

TEST(SQLiteStatement, ConstraintViolationCarriesSQLitesCodeAndMessage) {
    TemporaryFolder folder;
    auto database = openOrFail(folder / "a.db", SQLiteDatabase::Access::readWriteCreate);
    ASSERT_TRUE(database);
    ASSERT_TRUE(database->execute("CREATE TABLE t (a TEXT NOT NULL, b TEXT);"));
    auto insert = database->statement("INSERT INTO t (a, b) VALUES (?, ?)");
    ASSERT_TRUE(insert);
    // Parameter 1 stays unbound, which SQLite treats as NULL, so the NOT NULL rule on column a
    // refuses the row.
    ASSERT_TRUE(insert->bindText("b only", 2));
    auto step = insert->step();
    ASSERT_FALSE(step);
    EXPECT_EQ(step.error().code, SQLITE_CONSTRAINT);
    EXPECT_NE(step.error().description.find("NOT NULL"), std::string::npos) << step.error().description;
}

TEST(SQLiteStatement, ValuesAreBoundNeverSpliced) {
    TemporaryFolder folder;
    auto database = openOrFail(folder / "a.db", SQLiteDatabase::Access::readWriteCreate);
    ASSERT_TRUE(database);
    ASSERT_TRUE(database->execute("CREATE TABLE t (k TEXT);"));
    // The length of 26 is given because a plain C string would end at the NUL, after 21
    // characters, and lose the tail.
    const std::string hostile("x'); DROP TABLE t; --\0tail", 26);
    auto insert = database->statement("INSERT INTO t (k) VALUES (?)");
    ASSERT_TRUE(insert);
    ASSERT_TRUE(insert->bindText(hostile, 1));
    ASSERT_TRUE(insert->step());
    auto select = database->statement("SELECT k FROM t");
    ASSERT_TRUE(select);
    ASSERT_TRUE(select->step().value());
    EXPECT_EQ(select->text(0), hostile);
}

TEST(SQLiteStatement, BlobsRoundTripAndAnEmptyBlobIsNotNull) {
    TemporaryFolder folder;
    auto database = openOrFail(folder / "a.db", SQLiteDatabase::Access::readWriteCreate);
    ASSERT_TRUE(database);
    ASSERT_TRUE(database->execute("CREATE TABLE t (i INTEGER, b BLOB NOT NULL);"));
    const std::vector<std::byte> bytes{std::byte{0}, std::byte{0xFF}, std::byte{0x27}, std::byte{0}};
    auto insert = database->statement("INSERT INTO t (i, b) VALUES (?, ?)");
    ASSERT_TRUE(insert);
    ASSERT_TRUE(insert->bindInteger(0, 1));
    ASSERT_TRUE(insert->bindBlobInPlace(bytes, 2));
    ASSERT_TRUE(insert->step());
    ASSERT_TRUE(insert->bindInteger(1, 1));
    // An empty span may hold a null pointer, for which sqlite3_bind_blob would bind NULL. The NOT
    // NULL on column b turns such a mix-up into a failed step.
    ASSERT_TRUE(insert->bindBlobInPlace({}, 2));
    ASSERT_TRUE(insert->step()) << "an empty blob must not be NULL";

    auto select = database->statement("SELECT b FROM t ORDER BY i");
    ASSERT_TRUE(select);
    ASSERT_TRUE(select->step().value());
    EXPECT_EQ(select->columnType(0), SQLiteStatement::ValueType::blob);
    // The bytes are copied out before the next step, since SQLite keeps a column's memory valid
    // only until the statement moves on.
    const auto read = select->blob(0);
    EXPECT_EQ(std::vector<std::byte>(read.begin(), read.end()), bytes);
    ASSERT_TRUE(select->step().value());
    EXPECT_EQ(select->columnType(0), SQLiteStatement::ValueType::blob);
    EXPECT_TRUE(select->blob(0).empty());
}

TEST(SQLiteStatement, KeepsItsConnectionOpen) {
    TemporaryFolder folder;
    auto database = openOrFail(folder / "a.db", SQLiteDatabase::Access::readWriteCreate);
    ASSERT_TRUE(database);
    auto statement = database->statement("SELECT 42");
    ASSERT_TRUE(statement);
    // Gives up the test's own reference, so the statement has to keep the connection alive for the
    // step below.
    database.reset();
    ASSERT_TRUE(statement->step().value());
    EXPECT_EQ(statement->integer(0), 42);
}

} // namespace
} // namespace ormivale
