/*
 * Keeps one scan file per scanned folder and limits how many stay on disk. `file` maps a folder to
 * its cache file, and `load` and `save` both depend on that mapping, so a change to it orphans the
 * files already kept. A save writes the file first and prunes afterwards. The files' modification
 * times and sizes are the only pruning state, with no index beside them.
 */
#include "AppFeature/Services/ScanCache.hpp"

#include "Architecture/Dependencies/Unimplemented.hpp"

#include "OrmivaleCore/Foundation/FileWriting.hpp"
#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"
#include "OrmivaleCore/Home/UserFolders.hpp"
#include "OrmivaleCore/Scanning/DirectoryReading.hpp"

#include <QCryptographicHash>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace ormivale {

URL ScanCache::defaultFolder(const UserFolders& folders) {
    return URL::fileURL(folders.cache, true).appendingPath("ormivale/Scans", true);
}

URL ScanCache::defaultFolder() { return defaultFolder(UserFolders::live()); }

URL ScanCache::file(const URL& folder, const URL& cacheFolder) {
    const URL standardized = folder.standardized();
    std::string path = standardized.path();
    // A folder URL for /home/a is hashed as "/home/a/", a file URL as "/home/a", so the two get
    // different names. The root already ends in a slash and gets no second one.
    if (standardized.hasDirectoryPath() && path != "/") path += '/';
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayView(path.data(), qsizetype(path.size())), QCryptographicHash::Sha256);
    // Sixteen bytes give 32 hexadecimal digits, a name of fixed length however long the folder's
    // path is.
    const QByteArray name = digest.left(16).toHex();
    return cacheFolder.appendingPathComponent(name.toStdString() + "." + std::string(SavedScan::fileExtension), false);
}

std::vector<URL> ScanCache::entriesToPrune(const std::vector<Entry>& listing) {
    std::vector<const Entry*> newestFirst;
    newestFirst.reserve(listing.size());
    for (const Entry& entry : listing) newestFirst.push_back(&entry);
    const auto date = [](const Entry* entry) {
        // An unknown time becomes the earliest one possible, so that entry sorts last and is among
        // the first to go.
        return entry->modified.value_or(std::chrono::system_clock::time_point::min());
    };
    // The sort is stable: entries with equal times keep their listing order, which then decides
    // which of them stays.
    std::stable_sort(newestFirst.begin(), newestFirst.end(),
                     [&](const Entry* left, const Entry* right) { return date(left) > date(right); });

    std::vector<URL> pruned;
    int64_t total = 0;
    for (size_t index = 0; index < newestFirst.size(); ++index) {
        // Every entry counts towards the total, also those deleted.
        total += newestFirst[index]->allocatedSize;
        const bool overCount = index >= maximumFileCount;
        // Index 0 is exempt, so a newest scan of 5 GiB stays although it exceeds the limit alone,
        // and everything after it goes. With 3, 2 and 1 GiB, newest first, the totals are 3, 5 and
        // 6 GiB: the last two go.
        const bool overSize = index >= 1 && total > maximumTotalSize;
        if (overCount || overSize) pruned.push_back(newestFirst[index]->url);
    }
    return pruned;
}

void ScanCache::prune(const URL& cacheFolder) {
    const FileDescriptor folder(::open(cacheFolder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        reportRuntimeIssue("The kept scans could not be listed: " + POSIXError::fromErrno().description());
        return;
    }
    std::vector<Entry> listing;
    const int failed = readDirectoryEntries(folder.get(), [&](const char* name, uint8_t) {
        const URL file = cacheFolder.appendingPathComponent(name, false);
        if (file.pathExtension() != SavedScan::fileExtension) return true;
        struct stat status{};
        // The entry is looked up relative to the open folder, and a symbolic link is measured
        // itself, not its target. An entry that cannot be examined, such as one just deleted, is
        // left out.
        if (::fstatat(folder.get(), name, &status, AT_SYMLINK_NOFOLLOW) != 0) return true;
        const auto modified = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
        // `st_blocks` counts units of 512 bytes whatever the file system's block size: 8 blocks
        // are 4096 bytes on disk.
        listing.push_back({file, modified, int64_t(status.st_blocks) * 512});
        return true;
    });
    // Nothing is deleted after a failed listing, since a partial one may lack the newest scan and
    // so misjudge the rest.
    if (failed != 0) {
        reportRuntimeIssue("The kept scans could not be listed: " + POSIXError{failed}.description());
        return;
    }
    for (const URL& file : entriesToPrune(listing)) {
        // Another save may have pruned the same file a moment ago.
        if (::unlink(file.path().c_str()) != 0 && errno != ENOENT)
            reportRuntimeIssue("A kept scan could not be deleted: " + POSIXError::fromErrno().description());
    }
}

ScanCache ScanCache::inFolder(const URL& cacheFolder) {
    ScanCache cache;
    // Each function holds its own copy of the folder's URL, because it outlives this call.
    cache.load = [cacheFolder](const URL& folder) -> std::optional<SavedScan> {
        const URL cached = file(folder, cacheFolder);
        struct stat status{};
        // Having no kept scan is the normal case for a new folder, so it is not reported.
        if (::lstat(cached.path().c_str(), &status) != 0) return std::nullopt;
        auto scan = SavedScan::read(cached);
        if (!scan) {
            // A file in a newer format is not damaged: it stays on disk for a version that can
            // read it.
            if (scan.error() == SavedScanError::newerVersion) return std::nullopt;
            reportRuntimeIssue("A kept scan could not be read: " + std::string(description(scan.error())));
            // It would fail the same way every time: make room for the next scan's.
            ::unlink(cached.path().c_str());
            return std::nullopt;
        }
        // The name is only a shortened digest, so the scan's own root has to confirm that it
        // belongs to this folder.
        if (scan->root().url().standardized().path() != folder.standardized().path()) return std::nullopt;
        return std::move(*scan);
    };
    cache.save = [cacheFolder](const SavedScan& scan) {
        const URL cached = file(scan.root().url(), cacheFolder);
        std::optional<SavedScan::Seconds> scanTime = scan.scanTime();
        // A save without a scan time keeps the time of the scan it replaces.
        if (!scanTime) scanTime = SavedScan::scanTimeOfFile(cached);
        // The `chmod` also narrows a folder that already existed with wider permissions.
        if (!makePrivateFolders(cacheFolder.path()) || ::chmod(cacheFolder.path().c_str(), 0700) != 0) {
            reportRuntimeIssue("The folder of kept scans could not be made: " + POSIXError::fromErrno().description());
            return;
        }
        const SavedScan kept = scanTime == scan.scanTime()
                                   ? scan
                                   : SavedScan(scan.root(), scan.date(), std::nullopt, scanTime);
        if (auto written = kept.write(cached); !written) {
            reportRuntimeIssue("A scan could not be kept: " + written.error().description());
            return;
        }
        ::chmod(cached.path().c_str(), 0600);
        // Runs after the write so that the new file is counted: with eight others present, the
        // oldest of the nine goes.
        prune(cacheFolder);
    };
    cache.clear = [cacheFolder]() -> Expected<Done, ServiceError> {
        std::error_code error;
        // With an error code passed in, failures are returned rather than thrown.
        std::filesystem::remove_all(std::filesystem::path(cacheFolder.path()), error);
        if (error && error.value() != ENOENT) {
            return Unexpected{ServiceError{"The scans of recent folders couldn\u2019t be deleted: " + error.message() + ".",
                                           error.value()}};
        }
        return Done{};
    };
    return cache;
}

ScanCache ScanCache::liveValue() { return inFolder(defaultFolder()); }

ScanCache ScanCache::testValue() {
    return ScanCache{
        unimplementedFunction<std::optional<SavedScan>(const URL&)>("ScanCache", "load"),
        unimplementedFunction<void(const SavedScan&)>("ScanCache", "save"),
        unimplementedFunction<Expected<Done, ServiceError>()>(
            "ScanCache", "clear", Expected<Done, ServiceError>(Unexpected{ServiceError::unimplemented("ScanCache", "clear")})),
    };
}

} // namespace ormivale
