/*
 * Keeps the running totals of a scan under one mutex and turns them into progress reports.
 * rootRead sets up the scanned folder's entries and reports at once; later listings add to the
 * totals and to the entry they lie in. A report copies the state under the lock, then sorts and
 * calls the closure outside it, so scanning threads wait only for the copy.
 */
#include "OrmivaleCore/Scanning/ScanProgressReporter.hpp"

#include <algorithm>
#include <thread>

namespace ormivale {

ScanProgressReporter::TopLevel::TopLevel(FolderListing listingValue, size_t limitValue)
    : listing(std::make_shared<const FolderListing>(std::move(listingValue))), limit(limitValue) {
    const size_t count = listing->items.size();
    byteCounts.resize(count);
    isFinished.resize(count);
    std::vector<size_t> finished;
    for (size_t i = 0; i < count; ++i) {
        byteCounts[i] = listing->items[i].allocatedSize;
        isFinished[i] = listing->items[i].kind != FileRecordKind::folder;
        if (isFinished[i]) finished.push_back(i);
        else candidates.push_back(i);
    }
    // Files cannot grow, so one outside the largest `limit` files can never enter the list; every
    // folder stays, as it may still grow. With a limit of 200, 5 folders and 1000 files leave 205
    // candidates. Ties go to the lower index, which keeps the order stable between reports.
    const auto before = [&](size_t a, size_t b) { return byteCounts[a] != byteCounts[b] ? byteCounts[a] > byteCounts[b] : a < b; };
    const size_t kept = std::min(limit, finished.size());
    std::partial_sort(finished.begin(), finished.begin() + static_cast<ptrdiff_t>(kept), finished.end(), before);
    candidates.insert(candidates.end(), finished.begin(), finished.begin() + static_cast<ptrdiff_t>(kept));
}

std::pair<std::vector<ScanProgress::TopLevelItem>, std::vector<size_t>> ScanProgressReporter::TopLevel::largestItems() const {
    std::vector<size_t> sorted = candidates;
    std::sort(sorted.begin(), sorted.end(),
              [&](size_t a, size_t b) { return byteCounts[a] != byteCounts[b] ? byteCounts[a] > byteCounts[b] : a < b; });
    const size_t topCount = std::min(limit, sorted.size());
    std::vector<ScanProgress::TopLevelItem> items;
    items.reserve(topCount);
    for (size_t k = 0; k < topCount; ++k) {
        const size_t i = sorted[k];
        items.push_back({static_cast<int64_t>(i), listing->name(i), byteCounts[i],
                         listing->items[i].kind != FileRecordKind::file, isFinished[i]});
    }
    // The second result is the candidate set for the next report: the entries just listed plus
    // unfinished ones below them. A finished entry that missed the list is dropped, since the
    // others only gain bytes.
    std::vector<size_t> next(sorted.begin(), sorted.begin() + static_cast<ptrdiff_t>(topCount));
    for (size_t k = topCount; k < sorted.size(); ++k) {
        if (!isFinished[sorted[k]]) next.push_back(sorted[k]);
    }
    return {std::move(items), std::move(next)};
}

void ScanProgressReporter::rootRead(const URL& folder, const FolderListing& listing) {
    // Built before locking, because it copies the listing and sorts its files.
    TopLevel topLevel(listing, ScanProgress::topLevelLimit);
    std::string path = folder.path();
    {
        std::lock_guard lock(mutex_);
        state_.topLevel = std::move(topLevel);
        state_.progress.itemCount += static_cast<int64_t>(listing.items.size());
        state_.progress.byteCount += listing.byteCount;
        state_.currentFolderPath = std::move(path);
        state_.hasChanges = true;
    }
    reportChanges();
}

// The caller must hold mutex_. An index beyond the known entries still counts towards the totals
// but is credited to no entry.
void ScanProgressReporter::count(const FolderListing& listing, std::optional<size_t> topLevelIndex) {
    state_.progress.itemCount += static_cast<int64_t>(listing.items.size());
    state_.progress.byteCount += listing.byteCount;
    if (topLevelIndex && *topLevelIndex < state_.topLevel.byteCounts.size()) {
        state_.topLevel.byteCounts[*topLevelIndex] += listing.byteCount;
    }
    state_.hasChanges = true;
}

void ScanProgressReporter::folderListed(const std::string& path, const FolderListing& listing,
                                        std::optional<size_t> topLevelIndex) {
    // The flag is only a hint, so relaxed order is enough; two threads that both saw it set merely
    // form one path too many.
    wantsFolderPath_.store(false, std::memory_order_relaxed);
    std::lock_guard lock(mutex_);
    count(listing, topLevelIndex);
    state_.currentFolderPath = path;
}

void ScanProgressReporter::folderListed(const FolderListing& listing, std::optional<size_t> topLevelIndex) {
    std::lock_guard lock(mutex_);
    count(listing, topLevelIndex);
}

void ScanProgressReporter::topLevelItemFinished(size_t index) {
    std::lock_guard lock(mutex_);
    if (index < state_.topLevel.isFinished.size()) state_.topLevel.isFinished[index] = true;
    state_.hasChanges = true;
}

void ScanProgressReporter::reportChanges() {
    ScanProgress progress;
    std::optional<std::string> path;
    TopLevel topLevel;
    {
        std::lock_guard lock(mutex_);
        if (!state_.hasChanges) return;
        // Cleared under the same lock as the copy, so a change arriving during the sort sets it
        // again and is reported next time.
        state_.hasChanges = false;
        progress = state_.progress;
        path = state_.currentFolderPath;
        topLevel = state_.topLevel;
    }
    auto [items, candidates] = topLevel.largestItems();
    {
        std::lock_guard lock(mutex_);
        // Only the candidates are written back: sizes and finished flags may have moved on since
        // the copy, and storing the copy whole would lose those updates.
        state_.topLevel.candidates = std::move(candidates);
    }
    progress.currentFolder = path ? std::optional<URL>(URL::fileURL(*path, true)) : std::nullopt;
    int64_t listed = 0;
    for (const auto& item : items) listed += item.byteCount;
    progress.topLevelItems = std::move(items);
    // Both figures come from one copy, so they agree: 1000 bytes in total with 700 listed leaves
    // 300 for the rest.
    progress.otherTopLevelByteCount = progress.byteCount - listed;
    if (report_) {
        // Set before the closure runs, so a folder listed while it is still running can already
        // supply the next path.
        wantsFolderPath_.store(true, std::memory_order_relaxed);
        report_(progress);
    }
}

void ScanProgressReporter::reportChanges(std::chrono::nanoseconds every, std::stop_token stop, const ScanClock& clock) {
    while (clock.sleepUntil(clock.now() + every, stop)) reportChanges();
}

} // namespace ormivale
