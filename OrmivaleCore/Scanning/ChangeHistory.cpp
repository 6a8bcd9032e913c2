/*
 * Works out which places need reading again since a stored mark, and widens the answer to the
 * whole root whenever a partial one cannot be relied on. The mark is first compared with the
 * record's current position; only then are the record's batches replayed and merged, at most
 * twice. The record itself is a pair of functions supplied by the caller, and the live pair gives
 * nothing, so with it the answer is the whole root.
 */
#include "OrmivaleCore/Scanning/ChangeHistory.hpp"

#include <set>

namespace ormivale {
namespace {

// When fellBehind is true, changes already holds the whole root, so the answer is usable even if
// no second replay follows.
struct ReplayAnswer {
    ChangedFolders changes;
    bool fellBehind = false;
};

ReplayAnswer replay(const ChangeRecord& record, const URL& root, const ChangeHistoryMark& mark, int device,
                    ChangeHistoryDiagnosis* diagnosis, std::stop_token stop) {
    auto started = record.replay(root, mark, device, diagnosis);
    if (!started) {
        if (diagnosis) diagnosis->record("The system couldn’t replay the record of changes.");
        return {ChangedFolders::everything(root), false};
    }
    // Sets merge places that several batches name, so each URL appears once in its list.
    std::set<URL> folders;
    std::set<URL> subtrees;
    while (auto batch = started->batches.next(stop)) {
        if (batch->includesAll(root)) {
            // Nothing later in the stream can add to a whole-root answer, so the replay ends here.
            started->batches.terminate();
            // Only drops in user space alone are worth another try: (true, false) gives true,
            // while (true, true) and (false, true) give false. A replay without a drops function
            // counts as having dropped nothing.
            const auto [userDropped, kernelDropped] = started->drops ? started->drops() : std::pair{false, false};
            return {ChangedFolders::everything(root), userDropped && !kernelDropped};
        }
        folders.insert(batch->folders.begin(), batch->folders.end());
        subtrees.insert(batch->subtrees.begin(), batch->subtrees.end());
    }
    // A stop can end the loop with batches unread, and the places gathered so far would then pass
    // for a full answer.
    if (stop.stop_requested()) return {ChangedFolders::everything(root), false};
    return {ChangedFolders{{folders.begin(), folders.end()}, {subtrees.begin(), subtrees.end()}}, false};
}

} // namespace

ChangeRecord ChangeRecord::live() {
    return ChangeRecord{
        [](const std::string&) -> std::optional<Position> { return std::nullopt; },
        [](const URL&, const ChangeHistoryMark&, int, ChangeHistoryDiagnosis*) -> std::optional<Replay> {
            return std::nullopt;
        },
    };
}

std::optional<ChangeHistoryMark> changeHistoryMark(const ChangeRecord& record, const std::string& path) {
    if (!record.position) return std::nullopt;
    auto position = record.position(path);
    if (!position) return std::nullopt;
    return position->mark;
}

ChangedFolders changesSince(const ChangeRecord& record, const URL& root, const ChangeHistoryMark& mark,
                            ChangeHistoryDiagnosis* diagnosis, std::stop_token stop) {
    const auto fallBack = [&](const char* reason) {
        if (diagnosis) diagnosis->record(reason);
        return ChangedFolders::everything(root);
    };
    const auto current = record.position ? record.position(root.path()) : std::nullopt;
    if (!current) return fallBack("The volume keeps no record of changes that Ormivale can read.");
    // The store is compared before the event ids, since ids from different stores have no common
    // order.
    if (current->mark.storeID != mark.storeID) {
        return fallBack("The record of changes isn’t the one the scan was marked in: it was replaced, or the folder "
                        "is on another volume now.");
    }
    if (current->mark.volumePath != mark.volumePath) return fallBack("The folder is at another place on its volume now.");
    // Equal ids pass: a mark at 500 is replayed when the record stands at 500, but falls back when
    // it stands at 499.
    if (current->mark.eventID < mark.eventID) return fallBack("The newest change in the record is older than the mark of the scan.");

    auto first = replay(record, root, mark, current->device, diagnosis, stop);
    if (first.fellBehind && !stop.stop_requested()) {
        if (diagnosis) diagnosis->countAskedAgain();
        // The second answer is final. If it fell behind too, it is the whole root, which is still
        // correct, so there is no loop.
        return replay(record, root, mark, current->device, diagnosis, stop).changes;
    }
    return first.changes;
}

} // namespace ormivale
