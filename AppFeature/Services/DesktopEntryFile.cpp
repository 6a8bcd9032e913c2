/*
 * Turns the text of a key file into groups of decoded values, and an Exec line into argument
 * words. `read` gets bounded bytes from `regularFileBytes` and hands them to `parse`, which fills
 * `groups_`; the lookups only read that map. `execWords` does not touch it: it takes a value whose
 * string escapes `parse` has already decoded and undoes a second layer, the shell's quoting. The
 * layers must come off in that order, as a doubled backslash in the file is a single one to the
 * quoting.
 */
#include "AppFeature/Services/DesktopEntryFile.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ormivale {

namespace {

// The lines are views into `text` and must not outlive it. A newline ends a line rather than
// separating two: "a\n" gives one line, "a\n\nb" three with an empty one in the middle, and an
// empty text none.
std::vector<std::string_view> keyFileLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string unescapedValue(std::string_view value) {
    std::string text;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept.
        if (value[i] != '\\' || i + 1 == value.size()) {
            text.push_back(value[i]);
            continue;
        }
        // Both characters are consumed together, so the second of two backslashes cannot begin
        // another escape: \\n gives a backslash and an n, not a newline.
        switch (value[++i]) {
        case 's': text.push_back(' '); break;
        case 'n': text.push_back('\n'); break;
        case 't': text.push_back('\t'); break;
        case 'r': text.push_back('\r'); break;
        case '\\': text.push_back('\\'); break;
        default: text.push_back('\\'); text.push_back(value[i]); break;
        }
    }
    return text;
}

// Desktop entries and mimeapps.list files hold a few kilobytes; the translations of the largest
// make tens.
constexpr off_t keyFileBound = 1 << 20;

// The keys to try for one language ("de_AT.UTF-8@euro"), most particular first.
std::vector<std::string> languageSuffixes(std::string language) {
    std::string country, modifier;
    // The modifier comes off first because it follows the encoding, and erasing from the dot would
    // take it too. "de_AT.UTF-8@euro" gives "@euro", then "_AT", and leaves "de". Both pieces keep
    // their separator, so plain joining rebuilds "de_AT@euro".
    if (const auto at = language.find('@'); at != std::string::npos) {
        modifier = language.substr(at);
        language.erase(at);
    }
    if (const auto dot = language.find('.'); dot != std::string::npos) language.erase(dot);
    if (const auto underscore = language.find('_'); underscore != std::string::npos) {
        country = language.substr(underscore);
        language.erase(underscore);
    }
    std::vector<std::string> suffixes;
    // "C.UTF-8" has become "C" by now. With no suffixes, the lookup moves on to the next language
    // or the plain key.
    if (language.empty() || language == "C" || language == "POSIX") return suffixes;
    if (!country.empty() && !modifier.empty()) suffixes.push_back(language + country + modifier);
    if (!country.empty()) suffixes.push_back(language + country);
    if (!modifier.empty()) suffixes.push_back(language + modifier);
    suffixes.push_back(language);
    return suffixes;
}

// One word of a split Exec line, its quotes and backslashes still in it, with them taken out: a
// backslash outside quotes keeps the next character (and drops a newline); double quotes keep
// a backslash unless it precedes " \ ` $ or a newline; single quotes keep everything.
std::optional<std::string> unquotedWord(std::string_view word) {
    std::string text;
    size_t i = 0;
    while (i < word.size()) {
        const char c = word[i++];
        if (c == '\\') {
            if (i < word.size()) {
                if (word[i] != '\n') text.push_back(word[i]);
                ++i;
            }
        } else if (c == '\'') {
            const size_t close = word.find('\'', i);
            if (close == std::string_view::npos) return std::nullopt;
            text.append(word.substr(i, close - i));
            i = close + 1;
        } else if (c == '"') {
            for (;;) {
                if (i >= word.size()) return std::nullopt;
                const char inside = word[i++];
                if (inside == '"') break;
                // The escaped character is taken along with its backslash, so an escaped quote
                // never reaches the test above that ends the quotes.
                if (inside == '\\' && i < word.size() && std::string_view("\"\\`$\n").find(word[i]) != std::string_view::npos) {
                    text.push_back(word[i++]);
                } else {
                    text.push_back(inside);
                }
            }
        } else {
            text.push_back(c);
        }
    }
    return text;
}

// `text` as one word in single quotes, each of its own single quotes written '\\''.
std::string singleQuoted(std::string_view text) {
    // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one and
    // opens them again: it's becomes 'it'\''s'. An empty text becomes '', which still counts as a
    // word.
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted.push_back(c);
    }
    return quoted + "'";
}

} // namespace

std::optional<DesktopEntryFile> DesktopEntryFile::read(const std::string& path) {
    const auto contents = regularFileBytes(path, keyFileBound, true);
    if (!contents) return std::nullopt;
    return parse(*contents);
}

DesktopEntryFile DesktopEntryFile::parse(std::string_view contents) {
    DesktopEntryFile file;
    std::string group;
    for (std::string_view line : keyFileLines(contents)) {
        // Files with CRLF line ends would otherwise keep the carriage return at the end of every
        // value.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            // A header without its bracket clears the group, so the keys below it are skipped
            // rather than added to the group before.
            group = close == std::string_view::npos ? std::string() : std::string(line.substr(1, close - 1));
            continue;
        }
        const auto equals = line.find('=');
        if (group.empty() || equals == std::string_view::npos) continue;
        std::string key(line.substr(0, equals));
        while (!key.empty() && key.back() == ' ') key.pop_back();
        size_t valueStart = equals + 1;
        while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
        // `emplace` does not overwrite: of a key given twice in a group the first value stays, and
        // a group that appears twice is merged.
        file.groups_[group].emplace(std::move(key), unescapedValue(line.substr(valueStart)));
    }
    return file;
}

std::string DesktopEntryFile::value(const std::string& group, const std::string& key) const {
    const auto found = groups_.find(group);
    if (found == groups_.end()) return {};
    const auto value = found->second.find(key);
    return value == found->second.end() ? std::string() : value->second;
}

std::string DesktopEntryFile::localisedValue(const std::string& group, const std::string& key,
                                             const std::string& languages) const {
    if (const auto found = groups_.find(group); found != groups_.end())
        for (size_t start = 0; start < languages.size();) {
            const size_t end = std::min(languages.find(':', start), languages.size());
            // All forms of one language are tried before the next language: for "de_AT:fr",
            // Name[de] wins over Name[fr]. A translation that is present but empty is returned
            // too.
            for (const auto& suffix : languageSuffixes(languages.substr(start, end - start)))
                if (const auto value = found->second.find(key + "[" + suffix + "]"); value != found->second.end())
                    return value->second;
            start = end + 1;
        }
    return value(group, key);
}

std::optional<std::vector<std::string>> DesktopEntryFile::execWords(std::string_view exec, const FieldCodes& fieldCodes) {
    // First the words with their quoting, as a shell's tokenizer finds them; then each unquoted.
    std::vector<std::string> quotedWords;
    // None between words, so a run of blanks or newlines adds no empty words.
    std::optional<std::string> word;
    const auto endWord = [&] {
        if (word) quotedWords.push_back(std::move(*word));
        word.reset();
    };
    char openQuote = 0; // ', ", or \ for the character after a backslash
    bool escaping = false; // after an odd run of backslashes: a " does not close double quotes
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // Without `fieldCodes`, or as the last character of the line, a percent sign is an
        // ordinary character.
        const bool isFieldCode = fieldCodes && c == '%' && i + 1 < exec.size();
        if (isFieldCode && openQuote && exec[i + 1] != '%') return std::nullopt;
        if (isFieldCode && exec[i + 1] == '%') {
            // A percent sign, which stands for itself in quotes and out of them.
            ++i;
            // After a backslash the pair is written back as \%, since the backslash itself was
            // held back when it was met; `unquotedWord` then leaves the percent sign.
            word.emplace(word.value_or("")).append(openQuote == '\\' ? "\\%" : "%");
            if (openQuote == '\\') openQuote = 0;
        } else if (isFieldCode) {
            const char code = exec[++i];
            // True for the code in "view %f", false in "view --file=%f", where text precedes it in
            // the same word.
            const bool standsAlone =
                (!word || word->empty()) && (i + 1 == exec.size() || std::string_view(" \t\n").find(exec[i + 1]) != std::string_view::npos);
            const auto values = fieldCodes(code, standsAlone);
            // The first value joins the word begun so far and each later one starts a new word:
            // "--open=%F" with a and b gives --open='a' and 'b'. The last word stays open for text
            // that follows the code. No values add no word.
            for (size_t at = 0; at < values.size(); ++at) {
                if (at > 0) endWord();
                word.emplace(word.value_or("")).append(singleQuoted(values[at]));
            }
        } else if (openQuote == '\\') {
            // The pair stays escaped until `unquotedWord`; before a newline both characters
            // vanish, so the word continues on the next line.
            if (c != '\n') word.emplace(word.value_or("")).append({'\\', c});
            openQuote = 0;
        } else if (openQuote) {
            if (c == openQuote && !(openQuote == '"' && escaping)) openQuote = 0;
            word.emplace(word.value_or("")).push_back(c);
        } else if (c == '\n') {
            endWord();
        } else if (c == ' ' || c == '\t') {
            if (word && !word->empty()) endWord();
        } else if (c == '\'' || c == '"' || c == '\\') {
            // Quotes stay in the word, so "" is not lost as an empty argument. A backslash waits
            // for the next character, which decides whether it is written.
            if (c != '\\') word.emplace(word.value_or("")).push_back(c);
            openQuote = c;
        } else if (c == '#' && (i == 0 || exec[i - 1] == ' ' || exec[i - 1] == '\n')) {
            // A comment, to the end of its line.
            while (i + 1 < exec.size() && exec[i + 1] != '\n') ++i;
        } else {
            word.emplace(word.value_or("")).push_back(c);
        }
        // Two backslashes cancel out: in "a\\" the last quote closes, in "a\" it does not.
        escaping = c == '\\' && !escaping;
    }
    endWord();
    // `openQuote` is also still set when the line ends in a backslash.
    if (openQuote || quotedWords.empty()) return std::nullopt;

    std::vector<std::string> words;
    for (const auto& quoted : quotedWords) {
        auto unquoted = unquotedWord(quoted);
        if (!unquoted) return std::nullopt;
        words.push_back(std::move(*unquoted));
    }
    return words;
}

std::optional<std::string> DesktopEntryFile::regularFileBytes(const std::string& path, off_t bound, bool whole) {
    struct stat status{};
    // Checked before opening, since opening a FIFO or a device can itself have effects.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || (whole && status.st_size > bound))
        return std::nullopt;
    // Without waiting, should a FIFO have taken the file's place since: what was opened is
    // checked again.
    const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) return std::nullopt;
    std::optional<std::string> contents;
    if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && (!whole || status.st_size <= bound)) {
        contents.emplace();
        char buffer[16384];
        for (;;) {
            const ssize_t count = ::read(file, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            // The file may grow after its size was checked. A whole read then gives nothing rather
            // than a cut-off text, as does a read error.
            if (count < 0 || (whole && off_t(contents->size()) + count > bound)) contents.reset();
            if (count <= 0 || !contents) break;
            // With a bound of 20000, a full first read adds 16384 bytes and the second at most
            // 3616.
            contents->append(buffer, size_t(std::min<off_t>(count, bound - off_t(contents->size()))));
            if (!whole && off_t(contents->size()) >= bound) break;
        }
    }
    ::close(file);
    // An empty file gives an empty string, not none.
    return contents;
}

} // namespace ormivale
