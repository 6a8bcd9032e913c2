#pragma once

#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Scanning/FolderSource.hpp"
#include "OrmivaleCore/Scanning/ProtectedLocations.hpp"
#include "OrmivaleCore/Scanning/RescannedFolder.hpp"
#include "OrmivaleCore/Scanning/ScanFailure.hpp"
#include "OrmivaleCore/Scanning/ScanProgressReporter.hpp"

#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace ormivale {

// How many subfolders of one folder are read at once: the machine's processors, read once.
size_t maxSubfolderTasks();

// Reads a folder tree through `source` into a new tree, in parallel (one task per subfolder, at
// most `maxSubfolderTasks()` subfolders of one folder at a time). Protected places are marked
// instead of listed, subfolders that cannot be listed stay as unreadable folders, and with the
// same folder's node of an older tree, unchanged subfolders (same creation and modification
// time, not on a changed path, still listable) are taken over instead of listed. Fails when the
// folder itself cannot be listed, a folder has more entries than the records can take, or on
// cancellation; nothing of a failed read survives.
Expected<RescannedFolder, ScanFailure> rescanFolder(const URL& folder, const FolderSource& source,
                                                    const ProtectedLocations& skipping,
                                                    ScanProgressReporter& progress,
                                                    const std::optional<FileNode>& reusing,
                                                    const std::vector<URL>& changed, std::stop_token stop);

// The folders a re-read lists again although their times are unchanged: every changed folder
// inside the scanned folder and every folder between it and the scanned folder (standardised
// paths, no trailing "/"; the scanned folder's own path never).
std::set<std::string> relistedFolders(const std::vector<URL>& changed, const URL& scannedFolder);

} // namespace ormivale
