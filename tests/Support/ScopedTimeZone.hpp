#pragma once

#include <optional>
#include <string>

namespace ormivale::testing {

// Sets the process's local time zone (TZ, then tzset) for the life of the object and puts back
// the one before. Every test program starts in UTC; a test about local time picks a zone of its
// own with this, written in POSIX form ("<+1245>-12:45") so that it needs no time-zone database.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

} // namespace ormivale::testing
