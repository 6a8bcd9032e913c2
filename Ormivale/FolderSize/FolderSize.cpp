/*
 * Measures a folder and words the result for people and for programs. `measure` refuses what is
 * not a folder, follows links, runs the measuring function it was given and keeps the totals of
 * the root node that comes back. `diskMeasure` supplies the function that reads the real disk.
 * `json` carries the text of `sentence` as one of its values, so one style shapes both.
 */
#include "Ormivale/FolderSize/FolderSize.hpp"

#include "AppFeature/Text/DisplayText.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Foundation/UTF8.hpp"
#include "OrmivaleCore/Scanning/FileScanner.hpp"

#include <nlohmann/json.hpp>
#include <unicode/numberformatter.h>


namespace ormivale {
namespace {

std::string localizedInteger(int64_t value) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text =
        icu::number::NumberFormatter::withLocale(icu::Locale::getDefault()).formatInt(value, status).toString(status);
    // Plain digits stand in when ICU fails, so a sentence still gets its number: 1234 instead of,
    // say, "1,234".
    if (U_FAILURE(status)) return std::to_string(value);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

std::string safeText(const std::string& bytes) { return displayText(bytes).toStdString(); }

} // namespace

std::string FolderSize::sentence(const FileSizeFormatStyle& style) const {
    const std::string sizeText = style.format(size);
    std::string text = safeText(name);
    if (unreadableFolderCount == 0) return text + " takes up " + sizeText + ".";
    text += " takes up at least " + sizeText + ".";
    if (unreadableFolderCount == 1) return text + " Ormivale couldn\u2019t read 1 folder inside, so the size leaves it out.";
    return text + " Ormivale couldn\u2019t read " + localizedInteger(unreadableFolderCount) +
           " folders inside, so the size leaves them out.";
}

std::string FolderSize::json(const FileSizeFormatStyle& style) const {
    // `dump` throws on strings that are not UTF-8, so the raw bytes of name and path are decoded
    // first.
    const nlohmann::json object{{"name", decodeUTF8Replacing(name)},
                                {"path", decodeUTF8Replacing(path)},
                                // The path's exact bytes, even where they are no UTF-8 and "path"
                                // shows U+FFFD: percent escapes in a file URL keep every byte.
                                {"url", URL::fileURL(path, true).absoluteString()},
                                {"size", size},
                                {"unreadableFolderCount", unreadableFolderCount},
                                {"sentence", sentence(style)}};
    // Escaping every non-ASCII character keeps the output to plain ASCII whatever the names hold.
    return object.dump(-1, ' ', true);
}

Expected<FolderSize, FolderSize::Failure> FolderSize::measure(const URL& folder, const Measure& measure,
                                                              std::stop_token stop) {
    if (const auto refusal = folderRefusal(folder)) return Unexpected(Failure{*refusal});
    // A link given by name is followed, as the user meant the folder it points to.
    const auto resolved = resolvingSymlinks(folder.path());
    // If the links can't be resolved, the path is measured as given.
    const URL target = URL::fileURL(resolved.value_or(folder.path()), true);
    const auto root = measure(target, stop);
    if (!root) {
        // A `Failure` without an error is how callers recognise cancellation; other scan failures
        // become `cantOpen`.
        if (root.error().isCancellation()) return Unexpected(Failure{});
        return Unexpected(Failure{ScanFolderError::cantOpen});
    }
    // Name and path come from the item as given, not from `target`: a link `data` to `/mnt/disk`
    // is reported as `data`.
    return FolderSize{folder.lastPathComponent(), folder.path(), root->size(), root->unreadableFolderCount()};
}

FolderSize::Measure FolderSize::diskMeasure() {
    return [](const URL& folder, std::stop_token stop) { return FileScanner::measure(folder, nullptr, stop); };
}

} // namespace ormivale
