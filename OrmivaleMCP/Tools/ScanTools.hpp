#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleMCP/Tools/ToolError.hpp"
#include "OrmivaleMCP/Tools/ToolResult.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormivale {

// The assistant server's five read-only tools over the scans the user saved, the permission
// check before each call, and the small cache of opened saved scans.
class ScanTools {
public:
    using JSON = nlohmann::json;
    using FindScans = std::function<std::vector<URL>()>;
    using IsAllowed = std::function<bool()>;

    // One state of a file on disk: a rewritten or replaced file gets a new stamp.
    struct FileStamp {
        std::chrono::system_clock::time_point modified;
        int64_t size = 0;
        int64_t number = 0;
        // Whether the path names a regular file; anything else (a folder, a FIFO, a device) is
        // never handed to the saved-scan reader.
        bool isRegularFile = false;

        // Nothing when the file's attributes cannot be read.
        static std::optional<FileStamp> of(const URL& url);
        bool operator==(const FileStamp&) const = default;
    };

    explicit ScanTools(IsAllowed isAllowed, FindScans findScans = &ScanTools::savedScanFiles);
    ~ScanTools();
    ScanTools(const ScanTools&) = delete;
    ScanTools& operator=(const ScanTools&) = delete;

    // The catalogue that "tools/list" returns.
    static JSON definitions();

    // Nothing for a name that is none of the five tools; otherwise the tool's text, or the
    // refusal when the permission gate says no (asked anew on every call).
    std::optional<ToolResult> call(std::string_view name, const JSON& arguments);

    // The saved-scan files on this computer: those the application recorded, then those a
    // short walk of the home folder finds.
    static std::vector<URL> savedScanFiles();

    // Text pieces shared by the tools, fixed to English (United States) whatever the user's own
    // settings: a count with its noun ("1 item", "1,234 folders"), a date ("Dec 16, 2026 at
    // 5:36 AM", in the local time zone), a path with the home folder written as "~".
    static std::string count(uint64_t number, std::string_view noun);
    static std::string format(std::chrono::system_clock::time_point date);
    static std::string displayPath(const URL& url);

    // How many files the cache of opened scans read from disk, for tests and benchmarks.
    size_t readCount() const { return readCount_; }

private:
    struct Opened;

    std::string findSavedScans() const;
    std::string listFolder(const JSON& arguments);
    std::string largestFiles(const JSON& arguments);
    std::string spaceByKind(const JSON& arguments);
    std::string compareScans(const JSON& arguments);

    FindScans findScans_;
    IsAllowed isAllowed_;
    std::vector<Opened> opened_;
    size_t readCount_ = 0;
};

} // namespace ormivale
