/*
 * Writes the answers about a single scan, and pieces of text that compare_scans uses too.
 * listFolder, largestFiles and spaceByKind take the same path: open the scan, find the folder in
 * its tree, start with header and add rows below. The scan has to come first, since the folder
 * argument is resolved against its root. limit bounds the first two lists; spaceByKind has at most
 * one row for each kind and doesn’t use it.
 */
#include "OrmivaleMCP/Tools/ScanTools.hpp"

#include "OrmivaleCore/FileKinds/FileKind.hpp"
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"
#include "OrmivaleCore/Search/LargestItemsSearch.hpp"
#include "OrmivaleMCP/Tools/ScanToolsOpened.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ormivale {

namespace {

constexpr std::string_view separator = " · ";

// A package is a directory too, but row shows it like a file, without the slash and the item
// count.
bool isPlainFolder(const FileNode& node) { return node.isDirectory() && !node.packageKind(); }

} // namespace

std::string ScanTools::sizeText(int64_t bytes) {
    static const FileSizeFormatStyle style = FileSizeFormatStyle::file().withLocale("en_US");
    return style.format(bytes);
}

int64_t ScanTools::limit(const JSON& arguments, int64_t defaultValue) {
    int64_t value = defaultValue;
    if (const auto found = arguments.find("limit"); found != arguments.end()) {
        // Unsigned must be tested first: is_number_integer is true for it as well, and 2^63 read
        // as int64_t there would turn negative and end as 1. Here a number that large leaves the
        // default.
        if (found->is_number_unsigned()) {
            const uint64_t number = found->get<uint64_t>();
            if (number <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) value = static_cast<int64_t>(number);
        } else if (found->is_number_integer()) {
            value = found->get<int64_t>();
        } else if (found->is_number_float()) {
            // A whole number written with a fraction part ("5.0") counts; 2^63 itself does not fit.
            const double number = found->get<double>();
            // The range is checked before the cast, which is undefined for a value that doesn’t
            // fit. 5.5 fails the floor test and leaves the default.
            if (std::isfinite(number) && std::floor(number) == number && number >= -9223372036854775808.0 &&
                number < 9223372036854775808.0) {
                value = static_cast<int64_t>(number);
            }
        }
    }
    // The default is held too. 0 and -3 become 1 and 1000 becomes 200, so callers can narrow the
    // result to int.
    return std::clamp<int64_t>(value, 1, maximumLimit);
}

std::string ScanTools::percentText(int64_t part, int64_t whole) {
    // 128 bits, because part times 200 passes int64_t from about 4.6e16 bytes on. A divisor of at
    // least 1 keeps a folder of size 0 from dividing by zero.
    const __int128 divisor = std::max<int64_t>(whole, 1);
    // Nearest whole percent, a half rounded up.
    const __int128 percent = (static_cast<__int128>(part) * 200 + divisor) / (2 * divisor);
    // 1 of 8 is 12.5%: (200 + 8) / 16 gives 13. std::to_string has no overload for 128 bits, hence
    // the cast.
    return std::to_string(static_cast<long long>(percent)) + "%";
}

std::string ScanTools::header(const FileNode& node, const FileNode& root) {
    std::string text = displayPath(node.url());
    text.append(separator).append(sizeText(node.size()));
    if (node.isDirectory()) text.append(separator).append(count(static_cast<uint64_t>(node.itemCount()), "item"));
    // The date belongs to the scan, so it is read from the root even when node lies deep inside.
    if (const auto date = root.scanDate()) text.append(separator).append("scanned ").append(format(*date));
    if (const auto unreadable = node.unreadableFolderCount(); unreadable > 0) {
        text.append("\nOrmivale couldn’t read ").append(count(static_cast<uint64_t>(unreadable), "folder"));
        text.append(" in it, so their contents aren’t counted.");
    }
    return text;
}

std::string ScanTools::row(const FileNode& item) {
    std::string text = "- ";
    const bool plainFolder = isPlainFolder(item);
    const std::string exactName(item.nameBytes());
    text.append(shownPath(item.url(), plainFolder ? exactName + "/" : exactName));
    text.append(separator).append(sizeText(item.size()));
    if (plainFolder) text.append(separator).append(count(static_cast<uint64_t>(item.itemCount()), "item"));
    text.append(separator).append(name(item.kind()));
    if (item.isUnreadable()) text.append(separator).append("couldn’t be read");
    return text;
}

std::string ScanTools::listFolder(const JSON& arguments) {
    const FileNode root = scan(arguments, "scan");
    const FileNode folder = node(arguments, root);
    std::string text = header(folder, root);
    if (!folder.isDirectory()) return text;
    const auto children = folder.children();
    const size_t childCount = static_cast<size_t>(children.size());
    // Rows keep the order of children() with no sort here; calling the rest “smaller” below rests
    // on that order running from large to small.
    const size_t listed = std::min<size_t>(childCount, static_cast<size_t>(limit(arguments, 25)));
    int64_t listedBytes = 0;
    for (size_t index = 0; index < listed; ++index) {
        const FileNode child = children[static_cast<int>(index)];
        text.append("\n").append(row(child));
        listedBytes += child.size();
    }
    if (childCount > listed) {
        text.append("\n…and ").append(count(childCount - listed, "smaller item")).append(", ");
        // The rest is the folder’s size less the listed rows: with 40 children in 10 GB and 25
        // listed ones of 9 GB, the line tells of 15 items and 1 GB.
        text.append(sizeText(folder.size() - listedBytes)).append(" in all.");
    }
    return text;
}

std::string ScanTools::largestFiles(const JSON& arguments) {
    const FileNode root = scan(arguments, "scan");
    const FileNode folder = node(arguments, root);
    std::string text = header(folder, root);
    const auto paths = largestItems(folder, static_cast<int>(limit(arguments, 20)));
    if (paths.empty()) return text + "\nIt holds no files that take up space.";
    text.append("\nLargest files, at any depth:");
    size_t position = 0;
    for (const auto& path : paths) {
        const auto item = folder.nodeAt(path);
        // Skipped before the position goes up, so the numbers have no gaps.
        if (!item) continue;
        text.append("\n").append(std::to_string(++position)).append(". ").append(displayPath(item->url()));
        text.append(separator).append(sizeText(item->size())).append(separator).append(name(item->kind()));
    }
    return text;
}

std::string ScanTools::spaceByKind(const JSON& arguments) {
    const FileNode root = scan(arguments, "scan");
    const FileNode folder = node(arguments, root);
    std::string text = header(folder, root);
    std::vector<std::pair<FileKind, int64_t>> kinds;
    const auto totals = folder.kindTotals();
    for (const FileKind kind : allFileKinds) {
        const auto found = totals.find(kind);
        const int64_t bytes = found == totals.end() ? 0 : found->second;
        if (bytes > 0) kinds.emplace_back(kind, bytes);
    }
    // Kinds of equal size stay in the order of allFileKinds.
    std::stable_sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    text.append("\nSpace by kind, largest first:");
    for (const auto& [kind, bytes] : kinds) {
        text.append("\n- ").append(name(kind)).append(separator).append(sizeText(bytes));
        // Each share is rounded by itself, so the column may not add up to 100: three equal kinds
        // show 33% each.
        text.append(separator).append(percentText(bytes, folder.size()));
    }
    return text;
}

} // namespace ormivale
