#pragma once

#include "OrmivaleCore/FileTree/FileNode.hpp"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ormivale::testing {

// Sizes as the tools print them, in decimal units.
inline constexpr int64_t GB = 1'000'000'000;

// Small trees for the tools, made by hand and saved with the core's writer.
FileNode file(const std::string& name, int64_t size);
FileNode folder(const std::string& name, std::vector<FileNode> children, bool isUnreadable = false);
// The root of a scan of `path` holding `children`.
FileNode scanOf(const std::string& path, std::vector<FileNode> children);

// 2026-03-14 09:26 UTC and a week later: the dates the fixture scans ran.
std::chrono::system_clock::time_point olderScanDate();
std::chrono::system_clock::time_point newerScanDate();

// Saves the tree as a saved-scan file at `path` with the given scan date; fails the test on error.
void save(const FileNode& root, const std::string& path, std::chrono::system_clock::time_point date);

} // namespace ormivale::testing
