/*
 * Builds file trees in memory and writes them as saved scans with a fixed date. Tests nest file
 * and folder nodes, wrap them with scanOf, and pass the result to save.
 */
#include "ScanFixtures.hpp"

#include "OrmivaleCore/SavedScans/SavedScan.hpp"

#include <gtest/gtest.h>

namespace ormivale::testing {

FileNode file(const std::string& name, int64_t size) {
    FileNode::Description description;
    description.name = name;
    // Puts the node directly under "/", whatever folder it is later placed in; only scanOf takes a
    // full path.
    description.url = URL::fileURL("/" + name, false);
    description.size = size;
    return FileNode(description);
}

FileNode folder(const std::string& name, std::vector<FileNode> children, bool isUnreadable) {
    FileNode::Description description;
    description.name = name;
    description.url = URL::fileURL("/" + name, true);
    description.isDirectory = true;
    description.isUnreadable = isUnreadable;
    description.children = std::move(children);
    return FileNode(description);
}

FileNode scanOf(const std::string& path, std::vector<FileNode> children) {
    FileNode::Description description;
    const URL url = URL::fileURL(path, true);
    // The root is named after the last part of the path, so "/data/a" gives "a".
    description.name = url.lastPathComponent();
    description.url = url;
    description.isDirectory = true;
    description.children = std::move(children);
    return FileNode(description);
}

std::chrono::system_clock::time_point olderScanDate() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1773480360)); // 2026-03-14 09:26 UTC
}

// Seven days and six hours later, which is March 21, 15:26 UTC.
std::chrono::system_clock::time_point newerScanDate() { return olderScanDate() + std::chrono::hours(24 * 7 + 6); }

void save(const FileNode& root, const std::string& path, std::chrono::system_clock::time_point date) {
    const auto written = SavedScan(root, date).write(URL::fileURL(path, false));
    // A failure ends only this function; the calling test continues.
    ASSERT_TRUE(written.hasValue()) << "could not write " << path;
}

} // namespace ormivale::testing
