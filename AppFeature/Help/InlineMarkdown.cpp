/*
 * Turns a small subset of inline Markdown into runs of text flagged strong or code, and writes
 * such runs out as plain or rich text. The parser goes once from left to right, gathers ordinary
 * characters in a buffer and flushes them as a run when the style changes. Before it opens a code
 * span or strong text it looks ahead for the closing marker, so an unmatched one stays text. The
 * lookahead for strong text steps over escapes and code spans as the parser does, so both settle
 * on the same closing marker.
 */
#include "AppFeature/Help/InlineMarkdown.hpp"

#include <QRegularExpression>

namespace ormivale {
namespace {

bool isASCIIPunctuation(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '!' && u <= '/') || (u >= ':' && u <= '@') || (u >= '[' && u <= '`') || (u >= '{' && u <= '~');
}

qsizetype runLength(const QString& text, qsizetype at, QChar marker) {
    qsizetype end = at;
    while (end < text.size() && text[end] == marker) ++end;
    return end - at;
}

// The start of the closing run of exactly `length` backticks after `from`, or -1.
qsizetype closingBackticks(const QString& text, qsizetype from, qsizetype length) {
    qsizetype at = from;
    while (at < text.size()) {
        if (text[at] != u'`') {
            ++at;
            continue;
        }
        // A run of another length is skipped whole: with `length` 1, the text "a``b`" closes at 4,
        // not at 1.
        const qsizetype run = runLength(text, at, u'`');
        if (run == length) return at;
        at += run;
    }
    return -1;
}

// A "**" that can close: it follows a character that is not white space.
qsizetype closingStrong(const QString& text, qsizetype from) {
    for (qsizetype at = from; at + 1 < text.size(); ++at) {
        if (text[at] == u'\\') {
            ++at;
            continue;
        }
        if (text[at] == u'`') {
            const qsizetype run = runLength(text, at, u'`');
            const qsizetype close = closingBackticks(text, at + run, run);
            // The loop adds one more, which lands on the character after the span: a "**" inside
            // code closes nothing.
            if (close >= 0) at = close + run - 1;
            else at += run - 1;
            continue;
        }
        if (text[at] == u'*' && text[at + 1] == u'*' && at > from && !text[at - 1].isSpace()) return at;
    }
    return -1;
}

} // namespace

QString StyledText::plainText() const {
    QString text;
    for (const Run& run : runs) text += run.text;
    return text;
}

QString StyledText::html(const QString& codeFamily) const {
    // A family name is not ours to trust inside a quoted style value.
    QString family = codeFamily;
    family.remove(QRegularExpression(QStringLiteral("['\"<>&;]")));
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    for (const Run& run : runs) {
        QString piece = run.text.toHtmlEscaped();
        // One call fills both places, so a "%1" within the code text is not replaced.
        if (run.isCode)
            piece = QStringLiteral("<span style=\"font-family:'%1'\">%2</span>").arg(family, piece);
        if (run.isStrong) piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
        html += piece;
    }
    return html + QStringLiteral("</span>");
}

StyledText parseInlineMarkdown(const QString& markdown) {
    StyledText styled;
    QString pending;
    bool strong = false;
    auto flush = [&] {
        if (pending.isEmpty()) return;
        // Joins text whose style did not change in the end: "**a****b**" closes and reopens strong
        // text between the letters, yet gives the single strong run "ab".
        if (!styled.runs.empty() && styled.runs.back().isStrong == strong && !styled.runs.back().isCode)
            styled.runs.back().text += pending;
        else
            styled.runs.push_back({pending, strong, false});
        pending.clear();
    };

    qsizetype at = 0;
    while (at < markdown.size()) {
        const QChar c = markdown[at];
        // Before a letter, or at the end of the text, the backslash is an ordinary character and
        // stays.
        if (c == u'\\' && at + 1 < markdown.size() && isASCIIPunctuation(markdown[at + 1])) {
            pending += markdown[at + 1];
            at += 2;
            continue;
        }
        if (c == u'`') {
            const qsizetype length = runLength(markdown, at, u'`');
            const qsizetype close = closingBackticks(markdown, at + length, length);
            // The whole run becomes text at once; otherwise its last backtick could open a shorter
            // span, as in "``a`".
            if (close < 0) {
                pending += markdown.mid(at, length);
                at += length;
                continue;
            }
            QString code = markdown.mid(at + length, close - at - length);
            // One space on each side is padding that lets code begin or end with a backtick: "`` `
            // ``" gives "`". Code of spaces alone is kept.
            if (code.size() >= 2 && code.front() == u' ' && code.back() == u' ' && !code.trimmed().isEmpty())
                code = code.mid(1, code.size() - 2);
            flush();
            styled.runs.push_back({code, strong, true});
            at = close + length;
            continue;
        }
        if (c == u'*' && at + 1 < markdown.size() && markdown[at + 1] == u'*') {
            if (strong && at > 0 && !markdown[at - 1].isSpace()) {
                flush();
                strong = false;
                at += 2;
                continue;
            }
            if (!strong && at + 2 < markdown.size() && !markdown[at + 2].isSpace() &&
                closingStrong(markdown, at + 2) >= 0) {
                // Flushes before the flag changes, because the buffered text takes the flag's
                // value at the flush.
                flush();
                strong = true;
                at += 2;
                continue;
            }
        }
        pending += c;
        ++at;
    }
    flush();
    return styled;
}

} // namespace ormivale
