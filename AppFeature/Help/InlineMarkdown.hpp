#pragma once

#include <QString>

#include <vector>

namespace ormivale {

// Help texts are inline Markdown of our own: bold for menu paths, commands, buttons and
// settings, code spans for key combinations and commands to type. Only those two forms and
// backslash escapes are read; everything else, unmatched markers included, stays text, and
// white space is kept as written.
struct StyledText {
    struct Run {
        QString text;
        bool isStrong = false;
        bool isCode = false;
        bool operator==(const Run&) const = default;
    };
    std::vector<Run> runs;

    // The characters a person reads, without the markers.
    QString plainText() const;
    // Qt rich text for a label: the characters escaped, code spans in `codeFamily`, white space kept.
    QString html(const QString& codeFamily) const;

    bool operator==(const StyledText&) const = default;
};

StyledText parseInlineMarkdown(const QString& markdown);

} // namespace ormivale
