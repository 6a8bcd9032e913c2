#pragma once

#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleMCP/Tools/ToolError.hpp"
#include "OrmivaleMCP/Tools/ToolResult.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormivale {

// The assistant server's five read-only tools over the scans the user saved, the permission
// check before each call, the small cache of opened saved scans and the last comparison of two.
class ScanTools {
public:
    using JSON = nlohmann::json;
    using FindScans = std::function<std::vector<URL>()>;
    using IsAllowed = std::function<bool()>;

    // One state of a file on disk: a rewritten or replaced file gets a new stamp.
    struct FileStamp {
        std::chrono::system_clock::time_point modified;
        int64_t size = 0;
        uint64_t device = 0;
        int64_t number = 0;
        // Whether the path names a regular file; anything else (a folder, a FIFO, a device) is
        // never handed to the saved-scan reader.
        bool isRegularFile = false;

        // Nothing when the file's attributes cannot be read.
        static std::optional<FileStamp> of(const URL& url);
        static std::optional<FileStamp> of(int descriptor);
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
    // `shown` (the URL's path, perhaps abbreviated, or its name) as an answer shows it; when it
    // is no UTF-8 it is followed by the URL's exact form as a file URL, which every tool takes
    // where it takes a path (no JSON string can hold those bytes):
    // `~/caf� (exactly file:///home/me/caf%E9/)`.
    static std::string shownPath(const URL& url, std::string_view shown);
    // A name or path as an answer shows it: one line, with nothing in it that could pass for
    // another row or turn text around (the core's display rule); a text that had to change is
    // followed by its exact form as a JSON string: `a␊b (exactly "a\nb")`.
    static std::string shownText(std::string_view text);
    // A size in the fixed locale, without sign.
    static std::string sizeText(int64_t bytes);
    // The share of `part` in `whole` (at least 1) to the nearest whole percent: "42%".
    static std::string percentText(int64_t part, int64_t whole);

    // The first line or two of a folder tool's answer: which item of which scan, and when it ran.
    static std::string header(const FileNode& node, const FileNode& root);
    // One line of list_folder for a child item.
    static std::string row(const FileNode& item);

    // The "limit" argument when it is a whole JSON number that fits 64 bits, else the default;
    // then held to 1…200. It never sizes anything before it is held.
    static constexpr int64_t maximumLimit = 200;
    static int64_t limit(const JSON& arguments, int64_t defaultValue);

    // How many files the cache of opened scans read from disk, for tests and benchmarks.
    size_t readCount() const { return readCount_; }
    // How many pairs of scans compare_scans compared in full, for tests and benchmarks.
    size_t comparisonCount() const { return comparisonCount_; }

private:
    struct Opened;
    struct Comparison;

    // The saved scan the argument names, from the cache while its file is unchanged.
    Opened openScan(const JSON& arguments, std::string_view name);

    // The root of the saved scan the argument names, from the cache while its file is unchanged.
    FileNode scan(const JSON& arguments, std::string_view name);
    // The item the "folder" argument names inside the opened scan, looked up in the scan only.
    FileNode node(const JSON& arguments, const FileNode& root) const;

    std::string findSavedScans() const;
    std::string listFolder(const JSON& arguments);
    std::string largestFiles(const JSON& arguments);
    std::string spaceByKind(const JSON& arguments);
    std::string compareScans(const JSON& arguments);
    // compare_scans' answer about one folder of the newer scan.
    static std::string answer(Comparison& comparison, const FileNode& folder, int listLimit);

    FindScans findScans_;
    IsAllowed isAllowed_;
    std::vector<Opened> opened_;
    size_t readCount_ = 0;
    // Only while both its scans are in the cache above, so that it never keeps a tree alive.
    std::unique_ptr<Comparison> comparison_;
    size_t comparisonCount_ = 0;
};

} // namespace ormivale
