#pragma once

#include "OrmivaleCore/Scanning/FolderListing.hpp"
#include "OrmivaleCore/Scanning/ScanClock.hpp"
#include "OrmivaleCore/Scanning/ScanProgress.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace ormivale {

// The tally every scanning task updates and a sampling task turns into ScanProgress values,
// reported only when something changed. Safe to use from any thread; every critical section is
// one short update or one copy.
class ScanProgressReporter {
public:
    using Report = std::function<void(const ScanProgress&)>;

    // The scanned folder's entries, so that reports can list the largest without sorting every
    // entry each time.
    struct TopLevel {
        // Shared, not copied, by the copies each report takes.
        std::shared_ptr<const FolderListing> listing;
        std::vector<int64_t> byteCounts;
        std::vector<bool> isFinished;
        std::vector<size_t> candidates;
        size_t limit = 0;

        TopLevel() = default;
        TopLevel(FolderListing listing, size_t limit);
        std::pair<std::vector<ScanProgress::TopLevelItem>, std::vector<size_t>> largestItems() const;
    };

    explicit ScanProgressReporter(Report report) : report_(std::move(report)), wantsFolderPath_(report_ != nullptr) {}

    // The scanned folder was listed; called once per read, before any subfolder is read.
    void rootRead(const URL& folder, const FolderListing& listing);
    // A folder was listed; `topLevelIndex` is the scanned folder's entry it lies in.
    void folderListed(const std::string& path, const FolderListing& listing, std::optional<size_t> topLevelIndex);
    // The same, the current folder left as it was: for the folders listed while no report is
    // due, whose paths nobody would see.
    void folderListed(const FolderListing& listing, std::optional<size_t> topLevelIndex);
    // Whether the next listed folder's path would be shown: once after every report, never
    // without a report closure. Paths cost time in proportion to depth, so a scan forms one
    // only when it is wanted.
    bool wantsFolderPath() const { return wantsFolderPath_.load(std::memory_order_relaxed); }
    // A subfolder of the scanned folder will not grow any more.
    void topLevelItemFinished(size_t index);

    // Reports now when anything changed since the last report.
    void reportChanges();
    // Samples at the period on the clock until `stop` is requested, without a last report.
    void reportChanges(std::chrono::nanoseconds every, std::stop_token stop,
                       const ScanClock& clock = ScanClock::continuous());

private:
    struct State {
        ScanProgress progress;
        std::optional<std::string> currentFolderPath;
        TopLevel topLevel;
        bool hasChanges = false;
    };

    void count(const FolderListing& listing, std::optional<size_t> topLevelIndex);

    Report report_;
    std::atomic<bool> wantsFolderPath_;
    std::mutex mutex_;
    State state_;
};

} // namespace ormivale
