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

using SpaceReadResult = Expected<std::optional<SpaceRead>, SpaceBackError>;

// Reads folders on worker threads. The pending folders are one stack shared by the workers: a
// worker pushes the subfolders it found and takes the next folder itself, so a busy walk needs
// no hand-over per folder. Each folder's tally comes back by value to the one thread that
// merges them, in batches, so the running tally needs no lock.
class FolderWalkers {
public:
    FolderWalkers(const ProtectedLocations& skipping, BlockSharing sharing, int64_t itemLimit)
        : skipping_(skipping), sharing_(sharing), itemLimit_(itemLimit) {}
    ~FolderWalkers() { stopAll(); }

    void start(std::vector<SpaceFolder> folders, int64_t itemsSoFar, size_t width) {
        {
            const std::lock_guard lock(mutex_);
            pending_ = std::move(folders);
            itemsRead_ = itemsSoFar;
        }
        for (size_t i = 0; i < width; ++i) threads_.emplace_back([this] { work(); });
    }

    enum class Wait { results, finished, stopped };

    // Waits for finished reads and moves them into `results`; `finished` once every folder was
    // read and merged, `stopped` when `stop` was requested.
    Wait next(std::deque<SpaceReadResult>& results, const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        using namespace std::chrono_literals;
        // Woken for a full batch or the end; otherwise takes what arrived every few
        // milliseconds, so that progress keeps coming from slow folders.
        resultsChanged_.wait_for(lock, stop, 20ms, [&] { return results_.size() >= batchSize || walkEnded(); });
        if (stop.stop_requested()) return Wait::stopped;
        if (results_.empty() && walkEnded()) return Wait::finished;
        results.swap(results_);
        return Wait::results;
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
    static constexpr size_t batchSize = 64;

    bool walkEnded() const { return finished_ || (pending_.empty() && busy_ == 0); }

    void work() {
        const std::stop_token stop = readerStop_.get_token();
        std::unique_lock lock(mutex_);
        for (;;) {
            jobsChanged_.wait(lock, [&] { return finished_ || !pending_.empty() || busy_ == 0; });
            if (finished_ || pending_.empty()) break;
            SpaceFolder folder = std::move(pending_.back());
            pending_.pop_back();
            ++busy_;
            lock.unlock();
            SpaceReadResult result = readSpace(folder, skipping_, false, sharing_, stop);
            lock.lock();
            --busy_;
            size_t found = 0;
            if (result && result.value()) {
                auto& read = *result.value();
                itemsRead_ += read.tally.itemCount;
                found = read.folders.size();
                for (auto& subfolder : read.folders) pending_.push_back(std::move(subfolder));
                read.folders.clear();
            }
            // Past the limit nothing more is worth reading; the merging thread reports it.
            if (itemsRead_ > itemLimit_ || !result) finished_ = true;
            results_.push_back(std::move(result));
            if (found > 1 || finished_ || (pending_.empty() && busy_ == 0)) jobsChanged_.notify_all();
            if (results_.size() == batchSize || walkEnded()) resultsChanged_.notify_all();
        }
        resultsChanged_.notify_all();
    }

    const ProtectedLocations& skipping_;
    const BlockSharing sharing_;
    const int64_t itemLimit_;
    std::stop_source readerStop_;
    std::mutex mutex_;
    std::condition_variable jobsChanged_;
    std::condition_variable_any resultsChanged_;
    std::vector<SpaceFolder> pending_;
    std::deque<SpaceReadResult> results_;
    int64_t itemsRead_ = 0;
    size_t busy_ = 0;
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
    auto root = readSpace(SpaceFolder{itemPath, position, nullptr}, skipping, true, options.sharing, stop);
    if (!root) return Unexpected(root.error());
    if (!root.value()) return std::optional<SpaceTally>();

    SpaceTally tally = std::move(root.value()->tally);
    std::vector<SpaceFolder> pending = std::move(root.value()->folders);
    if (tally.itemCount > options.itemLimit) return Unexpected(SpaceBackError::tooManyItems());
    if (pending.empty()) return measurable(std::move(tally));

    const size_t width = options.width > 0 ? options.width : std::max(1u, std::thread::hardware_concurrency());
    using namespace std::chrono_literals;
    auto deadline = progress ? options.now() + 500ms : std::chrono::steady_clock::time_point::max();

    FolderWalkers readers(skipping, options.sharing, options.itemLimit);
    readers.start(std::move(pending), tally.itemCount, width);
    std::deque<SpaceReadResult> results;
    for (;;) {
        results.clear();
        const auto wait = readers.next(results, stop);
        if (wait == FolderWalkers::Wait::stopped) {
            readers.stopAll();
            return Unexpected(SpaceBackError::cancelled());
        }
        if (wait == FolderWalkers::Wait::finished) break;
        for (auto& result : results) {
            if (!result) {
                readers.stopAll();
                return Unexpected(result.error());
            }
            if (result.value()) tally.merge(result.value()->tally);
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
            if (stop.stop_requested()) {
                readers.stopAll();
                return Unexpected(SpaceBackError::cancelled());
            }
        }
    }
    readers.stopAll();
    return measurable(std::move(tally));
}

} // namespace ormivale
