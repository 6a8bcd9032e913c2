/*
 * Turns changes of the mount table into a stream of signals. A first reading serves as the
 * baseline; a detached thread then sleeps in poll, rereads the table when woken, and yields one
 * signal for each mount that differs from the previous reading. An eventfd wakes the same poll
 * when the stream ends.
 */
#include "OrmivaleCore/Volumes/MountChanges.hpp"

#include "OrmivaleCore/Foundation/POSIXError.hpp"
#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <sstream>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace ormivale {

namespace {

// The mount table's lines by mount id (the first field); none when it cannot be read.
std::optional<std::map<std::string, std::string>> readMounts(int table) {
    std::string contents;
    char buffer[16384];
    // The same descriptor is read again after every wake-up, so each reading must start from the
    // beginning.
    if (::lseek(table, 0, SEEK_SET) != 0) return std::nullopt;
    for (;;) {
        const ssize_t count = ::read(table, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) break;
        contents.append(buffer, size_t(count));
    }
    std::map<std::string, std::string> mounts;
    std::istringstream lines(contents);
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        // std::move is only a cast here: substr has copied the id before emplace can take the
        // line's contents.
        if (space != std::string::npos) mounts.emplace(line.substr(0, space), std::move(line));
    }
    return mounts;
}

// Mounts that came, went or changed (a remount, say) between two readings of the table.
size_t changesBetween(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after) {
    // From {1: a, 2: b} to {2: c, 3: d} gives 3: mount 2 changed, 3 came and 1 went.
    size_t changes = 0;
    for (const auto& [id, line] : after) {
        const auto earlier = before.find(id);
        if (earlier == before.end() || earlier->second != line) ++changes;
    }
    for (const auto& [id, line] : before)
        if (!after.contains(id)) ++changes;
    return changes;
}

// The watch's descriptors, closed once neither the watching thread nor the stream needs them.
struct Watch {
    int table = -1;
    int stop = -1;
    ~Watch() {
        if (table >= 0) ::close(table);
        if (stop >= 0) ::close(stop);
    }
};

} // namespace

AsyncStream<VolumeClient::Signal> MountChanges::watching(const std::string& mountInfoPath) {
    auto [stream, continuation] = AsyncStream<VolumeClient::Signal>::make();
    auto watch = std::make_shared<Watch>();
    watch->table = ::open(mountInfoPath.c_str(), O_RDONLY | O_CLOEXEC);
    watch->stop = ::eventfd(0, EFD_CLOEXEC);
    std::optional<std::map<std::string, std::string>> mounts;
    if (watch->table >= 0) mounts = readMounts(watch->table);
    // On failure the caller gets a stream that has already finished, and `watch` closes whatever
    // was opened.
    if (watch->table < 0 || watch->stop < 0 || !mounts) {
        reportRuntimeIssue("Mounts cannot be watched: " + POSIXError::fromErrno().description());
        continuation.finish();
        return std::move(stream);
    }
    // The handler holds its own share of `watch`, so the eventfd is still open whenever it runs.
    continuation.onTermination([watch] {
        // An eventfd takes writes of a whole 8-byte integer.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(watch->stop, &one, sizeof one);
    });
    std::thread([watch, continuation = continuation, known = std::move(*mounts)]() mutable {
        for (;;) {
            // Linux reports a changed mount table as POLLPRI with POLLERR, not as readable data.
            // The timeout of -1 waits without limit, so `stop` is what wakes an idle thread.
            pollfd waits[2] = {{watch->table, POLLPRI, 0}, {watch->stop, POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            // Tested before the table, so a stop wins when both are ready.
            if (waits[1].revents != 0) break;
            if ((waits[0].revents & (POLLPRI | POLLERR)) == 0) continue;
            auto now = readMounts(watch->table);
            if (!now) break;
            const size_t changes = changesBetween(known, *now);
            known = std::move(*now);
            // Several mounts may change before one wake-up, and each still gets its own signal; no
            // difference yields none.
            for (size_t signal = 0; signal < changes; ++signal)
                if (!continuation.yield(VolumeClient::Signal{})) return;
        }
        continuation.finish();
    }).detach();
    return std::move(stream);
}

VolumeClient VolumeClient::liveValue() { return reading([] { return MountChanges::watching(); }); }

} // namespace ormivale
