// Writes the saved-scan reader fuzzer's first inputs into a folder: a scan of a small folder tree
// saved by the program's own writer, the same scan in the oldest layout the reader takes, and a
// scan of a folder large enough for the writer to store its kind totals. All are rewritten with
// 512-byte pages, so that they stay below the fuzzer's input limit.
// Usage: saved-scan-fuzz-seeds FOLDER
#include "OrmivaleCore/FileTree/FileKindColumn.hpp"
#include "OrmivaleCore/SQLite/SQLiteDatabase.hpp"
#include "OrmivaleCore/SQLite/SQLiteStatement.hpp"
#include "OrmivaleCore/SavedScans/SavedScan.hpp"
#include "OrmivaleCore/SavedScans/SavedScanFile.hpp"
#include "OrmivaleCore/SavedScans/SavedScanFormat.hpp"
#include "OrmivaleCore/Scanning/FileScanner.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ormivale;
namespace fs = std::filesystem;

bool fail(const std::string& what) {
    std::fprintf(stderr, "saved-scan-fuzz-seeds: %s\n", what.c_str());
    return false;
}

// Folders, files of a few sizes (one empty) and a link: what a saved scan holds; and beside them
// `manyFiles` empty files in a folder of their own.
bool makeSampleFolder(const fs::path& folder, int manyFiles) {
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder / "docs" / "nested", error);
    fs::create_directories(folder / "empty", error);
    fs::create_directories(folder / "many", error);
    if (error) return fail("cannot make " + folder.string());
    const std::pair<const char*, size_t> files[] = {
        {"a.txt", 10}, {"big.bin", 100'000}, {"docs/report.pdf", 5'000}, {"docs/nested/song.mp3", 70'000}, {"zero", 0}};
    for (const auto& [name, size] : files) {
        std::ofstream(folder / name) << std::string(size, 'x');
    }
    for (int index = 0; index < manyFiles; ++index) std::ofstream(folder / "many" / std::to_string(index));
    fs::create_symlink("a.txt", folder / "link", error);
    return true;
}

bool shrinkPages(SQLiteDatabase& database) {
    const auto done = database.execute("PRAGMA page_size = 512; VACUUM;");
    return done ? true : fail("cannot rewrite the pages: " + done.error().description);
}

template <typename Element>
bool insertColumn(SQLiteDatabase& database, const std::string& name, const std::vector<Element>& values) {
    auto insert = database.statement(std::string(SavedScanFormat::insertColumnPart));
    if (!insert) return fail(insert.error().description);
    const auto bytes = std::as_bytes(std::span(values));
    const bool stepped = insert->bindText(name, 1) && insert->bindInteger(0, 2) &&
                         insert->bindInteger(sizeof(Element), 3) && insert->bindBlobInPlace(bytes, 4) && insert->step();
    return stepped ? true : fail("cannot write the column " + name);
}

// The first layout kept a folder's facts in four columns of one value per item, and 8-byte name
// ends: the written file's columns, read back, are laid out so.
bool makeOldestLayout(const URL& file) {
    const auto contents = SavedScanFile::read(file);
    if (!contents) return fail("the written seed does not read back");
    const FileRecords& records = contents->records;
    std::vector<uint32_t> firstChildren, childCounts, itemCounts, unreadable;
    std::vector<int64_t> nameEnds;
    for (uint32_t id = 0; id < records.count(); ++id) {
        const FileRecords::Folder folder = records.folder(id);
        firstChildren.push_back(folder.firstChild);
        childCounts.push_back(folder.childCount);
        itemCounts.push_back(folder.itemCount);
        unreadable.push_back(folder.unreadableFolderCount);
        nameEnds.push_back(records.nameEnds[id]);
    }
    auto database = SQLiteDatabase::open(file, SQLiteDatabase::Access::readWriteCreate);
    if (!database) return fail(database.error().description);
    const auto removed = (*database)->execute(
        "DELETE FROM columns WHERE name IN ('folderRows', 'folders', 'nameEnds'); PRAGMA user_version = 1;");
    if (!removed) return fail(removed.error().description);
    return insertColumn(**database, "nameEnds", nameEnds) && insertColumn(**database, "firstChildren", firstChildren) &&
           insertColumn(**database, "childCounts", childCounts) && insertColumn(**database, "itemCounts", itemCounts) &&
           insertColumn(**database, "unreadableFolderCounts", unreadable) && shrinkPages(**database);
}

// A scan of a sample folder, written by the saved-scan writer to `seed` with small pages.
bool writeScan(int manyFiles, const fs::path& seed) {
    std::error_code error;
    const fs::path sample = fs::temp_directory_path() / ("ormivale-fuzz-seeds-" + std::to_string(::getpid()));
    if (!makeSampleFolder(sample, manyFiles)) return false;
    const auto scanned = FileScanner::liveValue().scan(URL::fileURL(sample.string(), true));
    fs::remove_all(sample, error);
    if (!scanned) return fail("the sample folder could not be scanned");
    const SavedScan scan(scanned.value(), SavedScan::Date(std::chrono::seconds(1'700'000'000)),
                         ChangeHistoryMark{"store", 12, "home/user/root"}, SavedScan::Seconds(1.5));
    if (const auto written = scan.write(URL::fileURL(seed.string())); !written) return fail(written.error().description());
    auto database = SQLiteDatabase::open(URL::fileURL(seed.string()), SQLiteDatabase::Access::readWriteCreate);
    if (!database) return fail(database.error().description);
    return shrinkPages(**database);
}

bool writeSeeds(const fs::path& corpus) {
    std::error_code error;
    fs::create_directories(corpus, error);
    const fs::path current = corpus / "seed.ormivale", oldest = corpus / "seed-version-1.ormivale",
                   withTotals = corpus / "seed-kind-totals.ormivale";
    if (!writeScan(3, current)) return false;
    fs::copy_file(current, oldest, fs::copy_options::overwrite_existing, error);
    if (error) return fail("cannot copy the seed: " + error.message());
    if (!makeOldestLayout(URL::fileURL(oldest.string()))) return false;
    // Folders of this many items below them keep their kind totals in the file.
    if (!writeScan(int(FileKindColumn::defaultStoredTotalsMinimum), withTotals)) return false;
    // A seed the reader turns down would start the fuzzer off its well-formed paths.
    for (const fs::path& seed : {current, oldest, withTotals}) {
        if (!SavedScan::read(URL::fileURL(seed.string()))) return fail(seed.string() + " does not read as a saved scan");
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: saved-scan-fuzz-seeds FOLDER\n");
        return 2;
    }
    return writeSeeds(argv[1]) ? 0 : 1;
}
