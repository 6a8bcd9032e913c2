/*
 * Checks what progress reports say during a scan: item and byte totals, the folder read last, and
 * the top-level items by size with the remainder summed in one figure. A recorder keeps the
 * reports while the tests play the scanner, announcing listings and finished items by hand. Where
 * a test needs top-level items, the root's listing comes first, because later calls refer to those
 * items by their index in it. The last test runs the timed reporting on its own thread and stops
 * it.
 */
#include "OrmivaleCore/Scanning/ScanProgressReporter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace ormivale {
namespace {

// Folders are added before files, so they take the indices 0 to folders - 1 and the first file has
// the index `folders`.
FolderListing progressListing(const std::vector<std::pair<std::string, int64_t>>& files, int folders = 0) {
    FolderListing listing;
    const auto add = [&](const std::string& name, int64_t size, FileRecordKind kind) {
        listing.nameBytes.insert(listing.nameBytes.end(), name.begin(), name.end());
        listing.items.push_back({size, listing.nameBytes.size(), 0, 0, kind});
        listing.byteCount += size;
    };
    for (int i = 0; i < folders; ++i) add("folder" + std::to_string(i), 0, FileRecordKind::folder);
    for (const auto& [name, size] : files) add(name, size, FileRecordKind::file);
    return listing;
}

struct Recorder {
    std::vector<ScanProgress> reports;
    // The callback captures this, so a Recorder must stay where it was built. `reports` is
    // declared first and so exists before the reporter and outlives it.
    ScanProgressReporter reporter{[this](const ScanProgress& progress) { reports.push_back(progress); }};
};

// Whatever the list leaves out has to appear in the remainder, so that the bytes add up to the
// total.
void expectConsistent(const ScanProgress& progress) {
    int64_t listed = 0;
    for (const auto& item : progress.topLevelItems) listed += item.byteCount;
    EXPECT_EQ(listed + progress.otherTopLevelByteCount, progress.byteCount);
}

TEST(ScanProgressReporter, AnEmptyFolderReportsOnceAtOnce) {
    Recorder recorder;
    recorder.reporter.rootRead(URL::fileURL("/data/empty", true), FolderListing{});
    ASSERT_EQ(recorder.reports.size(), 1u);
    const auto& report = recorder.reports[0];
    EXPECT_EQ(report.itemCount, 0);
    EXPECT_EQ(report.byteCount, 0);
    EXPECT_EQ(report.currentFolder, URL::fileURL("/data/empty", true));
    EXPECT_TRUE(report.topLevelItems.empty());
    EXPECT_EQ(report.otherTopLevelByteCount, 0);
    recorder.reporter.reportChanges();
    EXPECT_EQ(recorder.reports.size(), 1u) << "nothing changed since the last report";
}

TEST(ScanProgressReporter, ListsTheLargestTwoHundredWithTiesInListingOrder) {
    std::vector<std::pair<std::string, int64_t>> files;
    // Ten files of 1000 bytes lead, and the other 240 share the sizes 10 to 16. The cut at 200
    // therefore has many ties to settle, and 50 files are left for the remainder.
    for (int i = 0; i < 250; ++i) files.emplace_back("f" + std::to_string(i), i < 10 ? 1000 : 10 + i % 7);
    Recorder recorder;
    recorder.reporter.rootRead(URL::fileURL("/d", true), progressListing(files));
    const auto& report = recorder.reports.back();
    ASSERT_EQ(report.topLevelItems.size(), 200u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(report.topLevelItems[static_cast<size_t>(i)].index, i) << "equal sizes in listing order";
    for (size_t k = 1; k < report.topLevelItems.size(); ++k) {
        const auto& a = report.topLevelItems[k - 1];
        const auto& b = report.topLevelItems[k];
        EXPECT_TRUE(a.byteCount > b.byteCount || (a.byteCount == b.byteCount && a.index < b.index));
    }
    expectConsistent(report);
    EXPECT_GT(report.otherTopLevelByteCount, 0);
}

TEST(ScanProgressReporter, SubfoldersGrowAndFinish) {
    Recorder recorder;
    // The indices are folder0 = 0, folder1 = 1 and file = 2. Still, the file comes first in the
    // report, since both folders start at 0 bytes.
    recorder.reporter.rootRead(URL::fileURL("/d", true), progressListing({{"file", 50}}, 2));
    auto first = recorder.reports.back();
    ASSERT_EQ(first.topLevelItems.size(), 3u);
    EXPECT_EQ(first.topLevelItems[0].name, "file");
    EXPECT_FALSE(first.topLevelItems[1].isFinished);
    EXPECT_EQ(first.topLevelItems[1].byteCount, 0);

    recorder.reporter.folderListed("/d/folder1/", progressListing({{"x", 70}, {"y", 10}}), 1);
    // A deeper folder passes the index of the top-level folder that holds it, so its 5 bytes join
    // the 80 of folder1 and make 85.
    recorder.reporter.folderListed("/d/folder1/deeper/", progressListing({{"z", 5}}), 1);
    recorder.reporter.topLevelItemFinished(1);
    recorder.reporter.reportChanges();
    const auto& report = recorder.reports.back();
    // 3 items in the root, 2 in folder1 and 1 in deeper; the bytes are 50 + 80 + 5.
    EXPECT_EQ(report.itemCount, 6);
    EXPECT_EQ(report.byteCount, 135);
    EXPECT_EQ(report.currentFolder->path(), "/d/folder1/deeper");
    ASSERT_EQ(report.topLevelItems[0].name, "folder1");
    EXPECT_EQ(report.topLevelItems[0].byteCount, 85);
    EXPECT_TRUE(report.topLevelItems[0].isFinished);
    EXPECT_TRUE(report.topLevelItems[0].isFolder);
    expectConsistent(report);
}

TEST(ScanProgressReporter, SamplingStopsWithoutALastReport) {
    Recorder recorder;
    std::stop_source stop;
    // With an interval of an hour, the join below returns soon only if the stop request ends the
    // wait.
    std::thread sampler([&] { recorder.reporter.reportChanges(std::chrono::hours(1), stop.get_token()); });
    recorder.reporter.folderListed("/d/", progressListing({{"a", 1}}), std::nullopt);
    stop.request_stop();
    sampler.join();
    EXPECT_TRUE(recorder.reports.empty());
}

} // namespace
} // namespace ormivale
