#pragma once

#include "OrmivaleCore/FileTree/ChangeHistoryMark.hpp"
#include "OrmivaleCore/Foundation/AsyncStream.hpp"
#include "OrmivaleCore/Scanning/ChangedFolders.hpp"

#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

namespace ormivale {

// Why a catch-up fell back to reading everything: the first reason given, and how often a
// replay was asked again because events were dropped. Shared between a caller and the replay.
class ChangeHistoryDiagnosis {
public:
    std::optional<std::string> reason() const {
        std::lock_guard lock(mutex_);
        return first_;
    }
    int timesAskedAgain() const {
        std::lock_guard lock(mutex_);
        return askedAgain_;
    }
    // Keeps only the first reason it is given.
    void record(std::string reason) {
        std::lock_guard lock(mutex_);
        if (!first_) first_ = std::move(reason);
    }
    void countAskedAgain() {
        std::lock_guard lock(mutex_);
        ++askedAgain_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::string> first_;
    int askedAgain_ = 0;
};

// A volume's record of file-system changes, as far as this process can read one. Ordinary Linux
// file systems keep no persistent record with event ids that an unprivileged program can read, so
// the live record has no position anywhere: trees carry no mark and every catch-up reads afresh.
// The rules above the record are written against this seam so that a record can be plugged in.
struct ChangeRecord {
    struct Position {
        int device = 0;
        ChangeHistoryMark mark;
    };

    // A replay of the record after a mark: batches of changes, ending when the record is done,
    // and whether events were dropped (user space, kernel).
    struct Replay {
        AsyncStream<ChangedFolders> batches;
        std::function<std::pair<bool, bool>()> drops;
    };

    // The current position of the record of the volume holding a folder; none without a record.
    std::function<std::optional<Position>(const std::string& path)> position;
    // Starts a replay of changes under `root` since `mark` on `device`; none when it cannot start.
    std::function<std::optional<Replay>(const URL& root, const ChangeHistoryMark& mark, int device,
                                        ChangeHistoryDiagnosis* diagnosis)>
        replay;

    static ChangeRecord live();
};

// The record's current mark for the volume holding `path`, or none.
std::optional<ChangeHistoryMark> changeHistoryMark(const ChangeRecord& record, const std::string& path);

// What changed under `root` since `mark`, from the record. Never fails: whenever the record
// cannot give a partial answer, the answer is everything for the root, with the reason recorded in
// the diagnosis when there is one.
ChangedFolders changesSince(const ChangeRecord& record, const URL& root, const ChangeHistoryMark& mark,
                            ChangeHistoryDiagnosis* diagnosis, std::stop_token stop);

} // namespace ormivale
