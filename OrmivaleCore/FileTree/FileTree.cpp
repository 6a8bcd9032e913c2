/*
 * Assembles finished trees and answers per-kind size questions about them. Both `make` overloads
 * end in the second, which builds the object and runs the installed check before handing it out.
 * Records and kind column are shared and stay unchanged afterwards, so the queries need locks only
 * for their caches, and `readingContentKinds` can put a new kind column beside the same records.
 */
#include "OrmivaleCore/FileTree/FileTree.hpp"

#include "OrmivaleCore/FileTree/FileTreeInvariants.hpp"

namespace ormivale {

std::atomic<uint64_t> FileTree::lastGeneration{0};

// `fetch_add` returns the value before the addition, so the one added here makes the first result
// 1. Relaxed order is enough: the numbers must be distinct, but they order no other memory.
uint64_t FileTree::nextGeneration() { return lastGeneration.fetch_add(1, std::memory_order_relaxed) + 1; }

FileTree::FileTree(Token, std::shared_ptr<const FileRecords> records, std::shared_ptr<const FileKindColumn> kinds,
                   URL rootURL, std::optional<Date> scanDate, std::optional<ChangeHistoryMark> changesSince,
                   uint64_t generation)
    : records_(std::move(records)),
      rootURL_(std::move(rootURL)),
      scanDate_(scanDate),
      changesSince_(std::move(changesSince)),
      kinds_(std::move(kinds)),
      generation_(generation) {}

std::shared_ptr<const FileTree> FileTree::make(FileRecords records, URL rootURL, std::optional<Date> scanDate,
                                               std::optional<ChangeHistoryMark> changesSince,
                                               std::optional<FileKindColumn> kinds, std::optional<uint64_t> generation) {
    auto sharedRecords = std::make_shared<const FileRecords>(std::move(records));
    // The fallback column reads `*sharedRecords`, because `records` was moved from on the line
    // above.
    auto sharedKinds = kinds ? std::make_shared<const FileKindColumn>(std::move(*kinds))
                             : std::make_shared<const FileKindColumn>(*sharedRecords);
    return make(std::move(sharedRecords), std::move(sharedKinds), std::move(rootURL), scanDate,
                std::move(changesSince), generation ? *generation : nextGeneration());
}

std::shared_ptr<const FileTree> FileTree::make(std::shared_ptr<const FileRecords> records,
                                               std::shared_ptr<const FileKindColumn> kinds, URL rootURL,
                                               std::optional<Date> scanDate,
                                               std::optional<ChangeHistoryMark> changesSince, uint64_t generation) {
    auto tree = std::make_shared<const FileTree>(Token{}, std::move(records), std::move(kinds), std::move(rootURL),
                                                 scanDate, std::move(changesSince), generation);
    if (const MadeTreeCheck check = madeTreeCheck()) check(*tree);
    return tree;
}

KindTotals FileTree::kindTotals(uint32_t item) const {
    // The root's totals are already in the column, so this path takes no lock.
    if (item == 0) return kinds_->totals;
    // Held during the computation too: a second thread asking for the same item waits and then
    // finds the cached result.
    const std::lock_guard lock(kindTotalsMutex_);
    if (const auto cached = kindTotalsCache_.find(item); cached != kindTotalsCache_.end()) return cached->second;
    KindTotals totals{};
    kinds_->addTotals(item, *records_, totals);
    kindTotalsCache_.emplace(item, totals);
    return totals;
}

FileKind FileTree::largestKind(uint32_t ofChildrenOf, int fromPosition) const {
    const FileRecords::Folder folder = records_->folder(ofChildrenOf);
    const int count = static_cast<int>(folder.childCount);
    // Positions outside the run are clamped; at `count` no child is left and the totals are all
    // zero.
    const int position = std::clamp(fromPosition, 0, count);
    const auto childBytes = [&](int at) {
        const uint32_t child = records_->order[folder.firstChild + static_cast<uint32_t>(at)];
        return std::pair{kinds_->values[child] & FileKindColumn::kindMask, records_->sizes[child]};
    };
    const std::lock_guard lock(runTotalsMutex_);
    // The entry holds the totals of the children from `first` to the end; a new one starts at the
    // end with nothing counted. With 5 children, asking for position 2 adds children 4, 3 and 2;
    // asking for 4 next subtracts children 2 and 3 again.
    auto [entry, inserted] = runTotalsCache_.try_emplace(ofChildrenOf, RunTotals{count, {}});
    RunTotals& run = entry->second;
    // Moving the entry reads only the children between the last asked position and this one.
    for (; run.first > position; --run.first) {
        const auto [kind, size] = childBytes(run.first - 1);
        run.kinds[kind] += size;
    }
    for (; run.first < position; ++run.first) {
        const auto [kind, size] = childBytes(run.first);
        run.kinds[kind] -= size;
    }
    return FileKindColumn::largestKind(run.kinds);
}

std::shared_ptr<const FileTree> FileTree::readingContentKinds(
    const std::function<std::optional<FileKind>(const URL&)>& reader, std::stop_token stopToken) const {
    const auto column = kinds_->readingContents(
        *records_, [&] { return stopToken.stop_requested(); },
        [&](uint32_t id) { return reader(records_->url(id, rootURL_)); });
    if (!column) return nullptr;
    // The new tree starts with empty caches, as totals cached under the old kinds may no longer
    // hold.
    return make(records_, std::make_shared<const FileKindColumn>(std::move(*column)), rootURL_, scanDate_,
                changesSince_, generation_);
}

} // namespace ormivale
