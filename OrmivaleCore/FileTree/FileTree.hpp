#pragma once

#include "OrmivaleCore/FileKinds/FileKind.hpp"
#include "OrmivaleCore/FileKinds/KindLookup.hpp"
#include "OrmivaleCore/FileTree/ChangeHistoryMark.hpp"
#include "OrmivaleCore/FileTree/FileKindColumn.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <unordered_map>
#include <utility>

namespace ormivale {

// The immutable object behind one scan: its columns, kind column, root URL, scan date, change
// mark and generation number. Shared by `std::shared_ptr`; only its two caches change, each
// behind its own short lock.
//
// Every tree made from scratch, edited, refreshed or read from a file draws a new generation
// from one process-wide counter (the first tree of a process gets 1); a restamped tree and a
// tree with content kinds keep their source's, so `FileNode::hasSameItems` treats them as the
// same scan.
class FileTree : public std::enable_shared_from_this<FileTree> {
public:
    using Date = std::chrono::system_clock::time_point;

    // No kind column builds a new one from the records; no generation draws a new one.
    static std::shared_ptr<const FileTree> make(FileRecords records, URL rootURL, std::optional<Date> scanDate,
                                                std::optional<ChangeHistoryMark> changesSince,
                                                std::optional<FileKindColumn> kinds = std::nullopt,
                                                std::optional<uint64_t> generation = std::nullopt);
    // A variant sharing another tree's columns (restamping, content kinds).
    static std::shared_ptr<const FileTree> make(std::shared_ptr<const FileRecords> records,
                                                std::shared_ptr<const FileKindColumn> kinds, URL rootURL,
                                                std::optional<Date> scanDate,
                                                std::optional<ChangeHistoryMark> changesSince, uint64_t generation);

    const FileRecords& records() const { return *records_; }
    const std::shared_ptr<const FileRecords>& sharedRecords() const { return records_; }
    const URL& rootURL() const { return rootURL_; }
    const std::optional<Date>& scanDate() const { return scanDate_; }
    const std::optional<ChangeHistoryMark>& changesSince() const { return changesSince_; }
    const FileKindColumn& kinds() const { return *kinds_; }
    const std::shared_ptr<const FileKindColumn>& sharedKinds() const { return kinds_; }
    uint64_t generation() const { return generation_; }

    FileNode root() const { return FileNode(shared_from_this(), 0); }
    FileNode node(uint32_t id) const { return FileNode(shared_from_this(), id); }

    // Bytes of files at or below the item per kind (memoised per item).
    KindTotals kindTotals(uint32_t item) const;
    // The kind with the most bytes among the folder's children from `position` to the end of its
    // run, each child counted wholly under its own kind.
    FileKind largestKind(uint32_t ofChildrenOf, int fromPosition) const;
    // The same tree with the kinds `reader` gives the content candidates (called synchronously,
    // in queue order); none when cancelled or no candidate got a kind.
    std::shared_ptr<const FileTree> readingContentKinds(const std::function<std::optional<FileKind>(const URL&)>& reader,
                                                        std::stop_token stopToken = {}) const;

    // The next value of the process-wide generation counter.
    static uint64_t nextGeneration();

    // Use `make`: trees live only behind shared pointers.
    struct Token {
        explicit Token() = default;
    };
    FileTree(Token, std::shared_ptr<const FileRecords> records, std::shared_ptr<const FileKindColumn> kinds, URL rootURL,
             std::optional<Date> scanDate, std::optional<ChangeHistoryMark> changesSince, uint64_t generation);

private:
    std::shared_ptr<const FileRecords> records_;
    URL rootURL_;
    std::optional<Date> scanDate_;
    std::optional<ChangeHistoryMark> changesSince_;
    std::shared_ptr<const FileKindColumn> kinds_;
    uint64_t generation_;

    mutable std::mutex kindTotalsMutex_;
    mutable std::unordered_map<uint32_t, KindTotals> kindTotalsCache_;

    struct RunTotals {
        int first = 0;
        KindTotals kinds{};
    };
    mutable std::mutex runTotalsMutex_;
    mutable std::unordered_map<uint32_t, RunTotals> runTotalsCache_;

    static std::atomic<uint64_t> lastGeneration;
};

} // namespace ormivale
