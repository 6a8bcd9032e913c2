#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace ormivale {

// A file in the freedesktop.org key file format: a desktop entry or a mimeapps.list file, read
// as the desktop's own launcher reads it, so that what Ormivale starts is what the desktop would.
class DesktopEntryFile {
public:
    // The file's groups, or none when it is no regular file or larger than any desktop entry.
    static std::optional<DesktopEntryFile> read(const std::string& path);
    static DesktopEntryFile parse(std::string_view contents);

    // The value of a key, with the string escapes (\s, \n, \t, \r, \\) decoded; an escape of
    // any other character is kept as written. Empty when the group or key is missing.
    std::string value(const std::string& group, const std::string& key) const;

    // The value of a localised key in the first of `languages` that has one: a list separated by
    // colons, as LANGUAGE gives it ("de_AT.UTF-8@euro:fr"). For each language Name[de_AT@euro],
    // Name[de_AT], Name[de@euro] and Name[de] are tried, then, after the last, Name. The
    // encoding plays no part.
    std::string localisedValue(const std::string& group, const std::string& key, const std::string& languages) const;

    // The words of an Exec line (a value already decoded by `value`), split as a POSIX shell
    // splits a simple command with nothing to expand: at blanks and newlines outside quotes; in
    // single quotes every character stands for itself; in double quotes a backslash keeps a
    // following " \ ` $ or newline; elsewhere it keeps any next character, and a backslash before a
    // newline joins the lines; a # that starts a word after a space or newline begins a comment.
    // None when the line does not parse: a quote left open, a backslash at its end, or no words.
    //
    // With `fieldCodes`, the line's field codes ("%f") are expanded first, as the desktop's
    // launcher expands them: each stands for the words `fieldCodes` gives it (told whether the
    // code is a word of its own), each written into the unsplit line as one single-quoted word,
    // so that a name's blanks, quotes, $ ( ) ; ` # or newlines stay inside its word; "%%" is a
    // percent sign. A field code inside quotes, or after a backslash, would land in the middle of
    // the quoting and end it: the line does not parse. Codes in a comment are not expanded.
    using FieldCodes = std::function<std::vector<std::string>(char code, bool standsAlone)>;
    static std::optional<std::vector<std::string>> execWords(std::string_view exec, const FieldCodes& fieldCodes = {});

    // All the bytes of a regular file of at most `bound` bytes, or (not `whole`) the first `bound`
    // bytes of any regular file. Nothing else is read, and a FIFO or a device is never opened:
    // opening one may wait for a writer that never comes, or act.
    static std::optional<std::string> regularFileBytes(const std::string& path, off_t bound, bool whole);

private:
    std::map<std::string, std::map<std::string, std::string>> groups_; // group -> key -> decoded value
};

} // namespace ormivale
