#pragma once

#include "Architecture/Timing/Clock.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

namespace ormivale {

// A clock for tests: it starts at zero and moves only when the test advances it. Sleepers wake
// in the order of their deadlines; under a test store each of them (and whatever it sends) runs
// before time moves on to the next deadline.
class TestClock {
public:
    TestClock();

    // The `Clock` client that reads and sleeps on this clock; it keeps the clock alive.
    Clock client() const;

    Clock::Instant now() const;
    // Moves time forward, waking the sleepers whose deadlines pass, earliest first.
    void advance(Clock::Duration by);
    // How many sleeps are waiting.
    std::size_t sleeperCount() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

} // namespace ormivale
