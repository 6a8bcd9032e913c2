#include "OrmivaleCore/DiskSpace/SpaceWalk.hpp"

#include "OrmivaleCore/Foundation/URL.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace ormivale {

namespace {

using ReadResult = Expected<std::optional<SpaceRead>, SpaceBackError>;

// Folder reads handed to worker threads; results come back by value to the one thread that
// merges them, so the running tally needs no lock.
class FolderReaders {
public:
    FolderReaders(const ProtectedLocations& skipping, BlockSharing sharing) : skipping_(skipping), sharing_(sharing) {}
    ~FolderReaders() { stopAll(); }

    void read(SpaceFolder folder, size_t inFlight) {
        {
            const std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(folder));
        }
        jobsChanged_.notify_one();
        while (threads_.size() < inFlight) threads_.emplace_back([this] { work(); });
    }

    // The next finished read; none when `stop` was requested first.
    std::optional<ReadResult> next(const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        resultsChanged_.wait(lock, stop, [&] { return !results_.empty(); });
        if (results_.empty()) return std::nullopt;
        ReadResult result = std::move(results_.front());
        results_.pop_front();
        return result;
    }

    // Stops the reads in flight at their next check and waits for the threads.
    void stopAll() {
        readerStop_.request_stop();
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        jobsChanged_.notify_all();
        for (auto& thread : threads_) {
            if (thread.joinable()) thread.join();
        }
        threads_.clear();
    }

private:
    void work() {
        const std::stop_token stop = readerStop_.get_token();
        for (;;) {
            SpaceFolder folder;
            {
                std::unique_lock lock(mutex_);
                jobsChanged_.wait(lock, [&] { return finished_ || !jobs_.empty(); });
                if (finished_) return;
                folder = std::move(jobs_.front());
                jobs_.pop_front();
            }
            ReadResult result =
                stop.stop_requested() ? ReadResult(Unexpected(SpaceBackError::cancelled()))
                                      : readSpace(folder, skipping_, false, sharing_, stop);
            {
                const std::lock_guard lock(mutex_);
                results_.push_back(std::move(result));
            }
            resultsChanged_.notify_one();
        }
    }

    const ProtectedLocations& skipping_;
    const BlockSharing sharing_;
    std::stop_source readerStop_;
    std::mutex mutex_;
    std::condition_variable jobsChanged_;
    std::condition_variable_any resultsChanged_;
    std::deque<SpaceFolder> jobs_;
    std::deque<ReadResult> results_;
    bool finished_ = false;
    std::vector<std::thread> threads_;
};

std::optional<SpaceTally> measurable(SpaceTally tally) {
    // Files were met but the file system told the own blocks of none of them: nothing
    // meaningful can be said.
    if (tally.fileCount == 0 && tally.unmeasuredFileCount > 0) return std::nullopt;
    return tally;
}

} // namespace

Expected<std::optional<SpaceTally>, SpaceBackError> measureSpace(std::string_view path,
                                                                const ProtectedLocations& skipping,
                                                                const SpaceWalkOptions& options,
                                                                const std::function<void(int64_t)>& progress,
                                                                std::stop_token stop) {
    const std::string itemPath(path);
    const auto position = skipping.position(URL::fileURL(itemPath));
    auto root = readSpace(SpaceFolder{itemPath, position}, skipping, true, options.sharing, stop);
    if (!root) return Unexpected(root.error());
    if (!root.value()) return std::optional<SpaceTally>();

    SpaceTally tally = std::move(root.value()->tally);
    std::vector<SpaceFolder> pending = std::move(root.value()->folders);
    if (tally.itemCount > options.itemLimit) return Unexpected(SpaceBackError::tooManyItems());
    if (pending.empty()) return measurable(std::move(tally));

    const size_t width = options.width > 0 ? options.width : std::max(1u, std::thread::hardware_concurrency());
    using namespace std::chrono_literals;
    auto deadline = progress ? options.now() + 500ms : std::chrono::steady_clock::time_point::max();

    FolderReaders readers(skipping, options.sharing);
    size_t inFlight = 0;
    const auto refill = [&] {
        while (inFlight < width && !pending.empty()) {
            SpaceFolder folder = std::move(pending.back());
            pending.pop_back();
            ++inFlight;
            readers.read(std::move(folder), inFlight);
        }
    };
    refill();
    while (inFlight > 0) {
        auto result = readers.next(stop);
        if (!result || stop.stop_requested()) {
            readers.stopAll();
            return Unexpected(SpaceBackError::cancelled());
        }
        --inFlight;
        if (!*result) {
            readers.stopAll();
            return Unexpected(result->error());
        }
        if (result->value()) {
            SpaceRead& read = *result->value();
            tally.merge(read.tally);
            for (auto& folder : read.folders) pending.push_back(std::move(folder));
        }
        if (tally.itemCount > options.itemLimit) {
            readers.stopAll();
            return Unexpected(SpaceBackError::tooManyItems());
        }
        if (progress) {
            const auto now = options.now();
            if (now >= deadline) {
                progress(tally.itemCount);
                deadline = now + 200ms;
            }
        }
        refill();
    }
    readers.stopAll();
    return measurable(std::move(tally));
}

} // namespace ormivale
