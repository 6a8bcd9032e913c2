#pragma once

#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <map>
#include <string>
#include <vector>

namespace ormivale {

// The outermost existing folders of the node's tree that hold the given URLs, sorted by path: a
// URL naming nothing or a file stands for its nearest existing folder; URLs outside the node, in
// a mount point or in a protected folder are ignored.
std::vector<URL> outermostFolders(const FileNode& node, const std::vector<URL>& urls);

// The folders grouped by the place (standardised path) that holds them, each URL as given; a
// folder under no place is dropped.
std::map<std::string, std::vector<URL>> groupingFolders(const std::vector<URL>& folders, const std::vector<URL>& places);

} // namespace ormivale
