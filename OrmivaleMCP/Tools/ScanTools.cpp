/*
 * Describes the tools to the client, runs the one a call names and turns its outcome into text
 * with a success or failure mark. call() first settles whether the name is known, then asks for
 * permission, and only then runs the tool; exceptions it catches from the tool become failure
 * texts. The list of saved scans is produced here from the injected finder, with modification
 * times as the save dates. The helpers for counts, dates and paths shape what the assistant reads,
 * and paths keep an exact form beside the readable one where the two differ.
 */
#include "OrmivaleMCP/Tools/ScanTools.hpp"

#include "OrmivaleCore/Foundation/Log.hpp"
#include "OrmivaleCore/Foundation/UTF8.hpp"
#include "OrmivaleCore/Text/DisplayName.hpp"
#include "OrmivaleMCP/Tools/SavedScanFinder.hpp"
#include "OrmivaleMCP/Tools/ScanToolsOpened.hpp"
#include "OrmivaleMCP/Tools/UserHome.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <ctime>

namespace ormivale {
namespace {

constexpr std::string_view refusal =
    "Ormivale doesn’t let AI assistants read its scans. To allow it, open Ormivale, press Ctrl+, to open Settings, "
    "and turn on Let AI assistants read scan results.";

// Further scans are counted in a closing line but not listed.
constexpr size_t listedScanCount = 50;

using JSON = nlohmann::json;

// The default appears only as words in the description, so it has to agree with the one the tool
// applies when the limit is left out.
JSON limitSchema(int defaultValue) {
    return JSON{
        {"type", "integer"},
        {"minimum", 1},
        {"maximum", 200},
        {"description", "How many items to list. " + std::to_string(defaultValue) + " when left out."},
    };
}

// The annotations are the same for each tool and declare it read-only, so a tool that changes
// anything would need its own.
JSON toolDefinition(std::string_view name, std::string_view title, std::string_view description, JSON properties,
                    JSON required) {
    return JSON{
        {"name", name},
        {"title", title},
        {"description", description},
        {"inputSchema", JSON{{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}}},
        {"annotations",
         JSON{{"readOnlyHint", true}, {"destructiveHint", false}, {"idempotentHint", true}, {"openWorldHint", false}}},
    };
}

const Log& toolsLog() {
    static const Log instance("Tools");
    return instance;
}

} // namespace

// Either function may be empty: without isAllowed each known tool is refused, and without
// findScans the list of scans is empty.
ScanTools::ScanTools(IsAllowed isAllowed, FindScans findScans)
    : findScans_(std::move(findScans)), isAllowed_(std::move(isAllowed)) {}

ScanTools::~ScanTools() = default;

ScanTools::JSON ScanTools::definitions() {
    const JSON scan{{"type", "string"},
                    {"description", "The path of a saved scan, a .ormivale file, as find_saved_scans lists it: a path, or "
                                    "the file:// URL it gives as the exact form of a path that isn’t UTF-8."}};
    const JSON folder{{"type", "string"},
                      {"description", "A folder in the scan, as an absolute path, a path starting with ~, a path "
                                      "inside the scanned folder, or a file:// URL as the answers write one. Leave it "
                                      "out for the scanned folder itself."}};
    const JSON older{{"type", "string"}, {"description", "The path or file:// URL of the earlier saved scan."}};
    const JSON newer{{"type", "string"}, {"description", "The path or file:// URL of the later saved scan."}};

    // The names here must match those call() looks up. A tool listed here but missing there would
    // be offered and then answered as unknown.
    JSON tools = JSON::array();
    tools.push_back(toolDefinition(
        "find_saved_scans", "Find saved scans",
        "Lists the scans saved from Ormivale on this computer, newest first, with when each was saved. Use a path it "
        "lists with the other tools.",
        JSON::object(), JSON::array()));
    tools.push_back(toolDefinition(
        "list_folder", "List a folder",
        "Lists what’s in a folder of a saved scan, largest first, with each item’s size, kind and, for a folder, how "
        "many items it holds. Answers which folders take the most space.",
        JSON{{"scan", scan}, {"folder", folder}, {"limit", limitSchema(25)}}, JSON::array({"scan"})));
    tools.push_back(toolDefinition(
        "largest_files", "Find the largest files",
        "Lists the largest files in a folder of a saved scan, at any depth, largest first. A folder that holds one "
        "document, such as a virtual machine, counts as one item.",
        JSON{{"scan", scan}, {"folder", folder}, {"limit", limitSchema(20)}}, JSON::array({"scan"})));
    tools.push_back(toolDefinition(
        "space_by_kind", "Break down space by kind",
        "Adds up a folder of a saved scan by kind of file, such as video, documents or caches, largest first, with "
        "each kind’s share.",
        JSON{{"scan", scan}, {"folder", folder}}, JSON::array({"scan"})));
    tools.push_back(toolDefinition(
        "compare_scans", "Compare two scans",
        "Says what changed between two saved scans of the same folder: how much it grew or shrank, the files that "
        "are new, grew, shrank or went, and the files that changed the most.",
        JSON{{"older", older}, {"newer", newer}, {"folder", folder}, {"limit", limitSchema(20)}},
        JSON::array({"older", "newer"})));
    return tools;
}

std::optional<ToolResult> ScanTools::call(std::string_view name, const JSON& arguments) {
    using Tool = std::string (ScanTools::*)(const JSON&);
    // Maps names to member functions that share one signature. find_saved_scans is handled apart
    // because it takes no arguments.
    static constexpr std::array<std::pair<std::string_view, Tool>, 4> scanTools = {{
        {"list_folder", &ScanTools::listFolder},
        {"largest_files", &ScanTools::largestFiles},
        {"space_by_kind", &ScanTools::spaceByKind},
        {"compare_scans", &ScanTools::compareScans},
    }};
    const bool isFind = name == "find_saved_scans";
    const auto tool = std::find_if(scanTools.begin(), scanTools.end(), [&](const auto& entry) { return entry.first == name; });
    // An unknown name is settled before permission is asked; the empty result lets the server
    // answer with a protocol error instead of a refusal.
    if (!isFind && tool == scanTools.end()) return std::nullopt;

    // Asked before anything is touched, so that a refused call opens no file.
    if (!isAllowed_ || !isAllowed_()) return ToolResult::failure(std::string(refusal));

    // A ToolError's message goes to the assistant as it is, while other exceptions are logged and
    // answered with a fixed sentence. std::bad_alloc must be caught before std::exception, its
    // base, or its advice to ask about a smaller folder would never be given.
    try {
        if (isFind) return ToolResult::success(findSavedScans());
        return ToolResult::success((this->*(tool->second))(arguments));
    } catch (const ToolError& error) {
        return ToolResult::failure(error.message);
    } catch (const std::bad_alloc&) {
        toolsLog().error("A tool ran out of memory.");
        return ToolResult::failure("Ormivale ran out of memory while answering. Ask about a smaller folder.");
    } catch (const std::exception& exception) {
        toolsLog().error(std::string("A tool failed: ") + exception.what());
        return ToolResult::failure("Ormivale couldn’t answer because of an unexpected error.");
    }
}

std::vector<URL> ScanTools::savedScanFiles() { return SavedScanFinder::standard().find(); }

namespace {

ScanTools::FileStamp stampOf(const struct stat& status) {
    ScanTools::FileStamp stamp;
    stamp.modified = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec)));
    // Anything but a regular file gets size 0, since what the system reports for a folder isn't
    // the length of its content.
    stamp.size = S_ISREG(status.st_mode) ? static_cast<int64_t>(status.st_size) : 0;
    stamp.device = static_cast<uint64_t>(status.st_dev);
    stamp.number = static_cast<int64_t>(status.st_ino);
    stamp.isRegularFile = S_ISREG(status.st_mode);
    return stamp;
}

} // namespace

std::optional<ScanTools::FileStamp> ScanTools::FileStamp::of(const URL& url) {
    struct stat status {};
    // stat() follows symbolic links, so the stamp describes the target. A missing or unreachable
    // file gives nothing.
    if (stat(url.path().c_str(), &status) != 0) return std::nullopt;
    return stampOf(status);
}

std::optional<ScanTools::FileStamp> ScanTools::FileStamp::of(int descriptor) {
    struct stat status {};
    // Describes the file that is open, even if its path has come to name another one since.
    if (fstat(descriptor, &status) != 0) return std::nullopt;
    return stampOf(status);
}

std::string ScanTools::count(uint64_t number, std::string_view noun) {
    const std::string plain = std::to_string(number);
    std::string digits;
    for (size_t index = 0; index < plain.size(); ++index) {
        // Puts a comma where the digits still to come are a multiple of three. For 1234567 that is
        // before index 1, with six left, and index 4, with three left: "1,234,567".
        if (index > 0 && (plain.size() - index) % 3 == 0) digits.push_back(',');
        digits.push_back(plain[index]);
    }
    digits.push_back(' ');
    digits.append(noun);
    // The plural just adds an "s", so the noun must be one that takes it: 1 gives "1 file", 0
    // gives "0 files".
    if (number != 1) digits.push_back('s');
    return digits;
}

std::string ScanTools::format(std::chrono::system_clock::time_point date) {
    // English names are kept here so that the text doesn't change with the system's locale.
    static constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm local {};
    if (!localtime_r(&seconds, &local)) return "an unknown date";
    // Hours 0 and 12 both show as 12. So 00:07 becomes "12:07 AM" and 13:05 becomes "1:05 PM", in
    // the computer's local time.
    const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char minutes[3];
    // Writes both digits, so 7 minutes past shows as "07".
    minutes[0] = static_cast<char>('0' + local.tm_min / 10);
    minutes[1] = static_cast<char>('0' + local.tm_min % 10);
    minutes[2] = '\0';
    std::string text(months[static_cast<size_t>(local.tm_mon) % 12]);
    text.append(" ").append(std::to_string(local.tm_mday)).append(", ").append(std::to_string(local.tm_year + 1900));
    text.append(" at ").append(std::to_string(hour)).append(":").append(minutes);
    text.append(local.tm_hour < 12 ? " AM" : " PM");
    return text;
}

std::string ScanTools::shownText(std::string_view text) {
    std::string shown = displayName(text);
    // Compared with the decoded text, not the raw bytes, so replaced invalid bytes alone don't
    // bring up the exact form. shownPath() handles such paths before they get here.
    if (shown == decodeUTF8Replacing(text)) return shown;
    // Neutralised for reading, and written once more as a JSON string (ASCII only, so that no
    // character in it can act either): the exact name stays recoverable, on the same line.
    shown.append(" (exactly ");
    shown.append(JSON(std::string(text)).dump(-1, ' ', true, JSON::error_handler_t::replace));
    shown.push_back(')');
    return shown;
}

std::string ScanTools::shownPath(const URL& url, std::string_view shown) {
    // Invalid bytes can't be written in a JSON string without loss, so a path that has them gets
    // its file URL as the exact form.
    if (isValidUTF8(shown)) return shownText(shown);
    // Percent escapes keep every byte, in ASCII, so nothing in the exact form can act either.
    return displayName(shown) + " (exactly " + url.absoluteString() + ")";
}

std::string ScanTools::displayPath(const URL& url) { return shownPath(url, abbreviatingHome(url.path())); }

std::string ScanTools::findSavedScans() const {
    struct Listed {
        URL url;
        std::chrono::system_clock::time_point saved;
    };
    std::vector<Listed> listed;
    if (findScans_) {
        for (URL& url : findScans_()) {
            // The stamp is taken before the URL is moved away. A file that has gone since it was
            // found is dropped, and the date shown is its last modification, which a later change
            // to the file would move.
            if (const auto stamp = FileStamp::of(url)) listed.push_back({std::move(url), stamp->modified});
        }
    }
    // Stable, so scans with the same time keep the order in which the finder gave them.
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.saved > b.saved; });
    if (listed.empty()) {
        return "Ormivale finds no saved scans on this computer. In Ormivale, scan a folder and choose File > Save "
               "Scan…, then ask again.";
    }
    std::string text = "Saved scans, newest first:";
    for (size_t index = 0; index < std::min(listed.size(), listedScanCount); ++index) {
        // Writes the whole path rather than the shortened form of displayPath(), and passes it
        // through shownPath() so that an unusual name is still shown with its exact form.
        text.append("\n- ").append(shownPath(listed[index].url, listed[index].url.path())).append(", saved ").append(format(listed[index].saved));
    }
    if (listed.size() > listedScanCount) {
        // With 53 scans, 50 are listed and the line says "…and 3 older ones."
        text.append("\n…and ").append(std::to_string(listed.size() - listedScanCount)).append(" older ones.");
    }
    return text;
}

} // namespace ormivale
