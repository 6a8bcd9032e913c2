#pragma once

#include <string>
#include <string_view>

namespace ormivale {

enum class LogLevel { debug = 0, info = 1, error = 2, none = 3 };

// Category-tagged lines on standard error, never standard output (the assistant server speaks
// its protocol there). File paths belong at debug level only. The threshold comes from the
// environment variable ORMIVALE_LOG (debug, info, error, none; default error).
class Log {
public:
    explicit Log(std::string_view category) : category_(category) {}

    void debug(std::string_view message) const { write(LogLevel::debug, message); }
    void info(std::string_view message) const { write(LogLevel::info, message); }
    void error(std::string_view message) const { write(LogLevel::error, message); }

    static bool isEnabled(LogLevel level);
    static void setThreshold(LogLevel level);

private:
    void write(LogLevel level, std::string_view message) const;
    std::string category_;
};

} // namespace ormivale
