/*
 * Drops messages below a process-wide threshold and writes the rest to standard error, one line
 * each. The threshold starts from the environment and can be replaced while threads are logging,
 * since it is atomic.
 */
#include "OrmivaleCore/Foundation/Log.hpp"

#include "OrmivaleCore/Foundation/UTF8.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace ormivale {
namespace {

LogLevel thresholdFromEnvironment() {
    const char* value = std::getenv("ORMIVALE_LOG");
    if (!value) return LogLevel::error;
    if (std::strcmp(value, "debug") == 0) return LogLevel::debug;
    if (std::strcmp(value, "info") == 0) return LogLevel::info;
    if (std::strcmp(value, "none") == 0) return LogLevel::none;
    return LogLevel::error;
}

std::atomic<int>& threshold() {
    // Initialized at the first call, so the environment is read once and later changes to it have
    // no effect.
    static std::atomic<int> value{static_cast<int>(thresholdFromEnvironment())};
    return value;
}

} // namespace

bool Log::isEnabled(LogLevel level) {
    // `none` as a message level is refused first: its 3 would pass every threshold, and `write`
    // would then index past the three entries of `names`.
    return level != LogLevel::none && static_cast<int>(level) >= threshold().load(std::memory_order_relaxed);
}

void Log::setThreshold(LogLevel level) { threshold().store(static_cast<int>(level)); }

void Log::write(LogLevel level, std::string_view message) const {
    if (!isEnabled(level)) return;
    static constexpr const char* names[] = {"debug", "info", "error"};
    // One write per line so that lines from several threads never interleave.
    std::string line = "ormivale[" + category_ + "] " + names[static_cast<int>(level)] + ": ";
    line += decodeUTF8Replacing(message);
    line += '\n';
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace ormivale
