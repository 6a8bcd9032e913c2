/*
 * Works out where the parts of a portrait go, as rectangles, baselines and fonts, and draws
 * nothing itself. PortraitLayout::make() hands its arguments to a one-use Builder, whose
 * constructor settles caption, columns and row size before its make() places the blocks. Heading
 * and signature take the height they need, and outside the wide format the map gets what the list
 * leaves over. Text sizes come from the measurer, so the layout depends on the fonts behind it.
 * Spoken texts are built beside the visible ones from the same shares.
 */
#include "AppFeature/Portrait/PortraitLayout.hpp"

#include "AppFeature/Text/DisplayText.hpp"
#include "AppFeature/Text/Graphemes.hpp"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace ormivale {

namespace {

using Text = PortraitLayout::Text;
using Role = PortraitLayout::Role;
using Ink = PortraitLayout::Ink;
using Weight = PortraitFont::Weight;

QString portraitText(const std::string& text) { return QString::fromStdString(text); }

// Cuts the text down to whole characters followed by "…" until it fits.
QString elided(const QString& text, const PortraitFont& font, double width, const PortraitTextMeasurer& measurer) {
    if (measurer.width(text, font) <= width) return text;
    const Graphemes characters(text);
    // Drops one character at a time and measures again with the ellipsis included. Trimming turns
    // a cut after "Hello " into "Hello…" without a gap before the ellipsis.
    for (qsizetype kept = characters.count() - 1; kept > 0; --kept) {
        QString candidate = characters.mid(0, kept).trimmed() + QStringLiteral("\u2026");
        if (measurer.width(candidate, font) <= width) return candidate;
    }
    // Not even one character fits. The lone ellipsis is returned unmeasured, so it may be wider
    // than `width`, for instance when a caller has no room left and passes 0.
    return QStringLiteral("\u2026");
}

// The text goes with the font it was fitted in; callers must measure its height with this font,
// not the one they asked for.
struct FittedLine {
    QString text;
    PortraitFont font;
};

// One line that shrinks down to `minimumScale` of its size to fit, then is cut short.
FittedLine fitted(const QString& text, const PortraitFont& font, double width, double minimumScale,
                  const PortraitTextMeasurer& measurer) {
    const double natural = measurer.width(text, font);
    if (natural <= width || natural <= 0) return {text, font};
    // With a minimum of 0.7, a text 800 wide in a room of 700 is scaled by 0.875. One 1400 wide
    // would need 0.5, so it stops at 0.7 and is cut.
    const PortraitFont smaller = font.scaled(std::max(minimumScale, width / natural));
    // Measured again even when not held at the minimum, because text width need not shrink exactly
    // in step with the font size.
    return {elided(text, smaller, width, measurer), smaller};
}

// Words wrapped onto at most `maximumLines` lines, the last cut short when the rest does not fit.
std::vector<QString> wrapped(const QString& text, const PortraitFont& font, double width, int maximumLines,
                             const PortraitTextMeasurer& measurer) {
    std::vector<QString> lines;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString line;
    // Index of the first word not yet on a line; after a break it marks where the rest begins.
    qsizetype next = 0;
    for (; next < words.size(); ++next) {
        const QString candidate = line.isEmpty() ? words[next] : line + QLatin1Char(' ') + words[next];
        // An empty line takes its word whatever the width, so a long first word never produces a
        // blank line.
        if (line.isEmpty() || measurer.width(candidate, font) <= width) {
            line = candidate;
            continue;
        }
        // The last allowed line is full. Stopping before the push keeps it in `line`, to be joined
        // with the rest below.
        if (static_cast<int>(lines.size()) + 1 == maximumLines) break;
        lines.push_back(line);
        line = words[next];
    }
    // Putting the remaining words back makes the line too long on purpose, so that elided() ends
    // it with an ellipsis and the reader sees that text is missing.
    if (next < words.size()) line += QLatin1Char(' ') + words.mid(next).join(QLatin1Char(' '));
    if (!line.isEmpty()) lines.push_back(elided(line, font, width, measurer));
    return lines;
}

// Holds references to the arguments of PortraitLayout::make(), so it must not outlive that call.
// The place functions append to layout_ as they go, and their order is the order of its texts and
// patches.
class Builder {
public:
    Builder(const PortraitSubject& subject, DiskPortrait::Format format, bool showsChanges,
            const std::vector<KindShare>& shares, const PortraitTextMeasurer& measurer, const TextLocale& locale)
        : subject_(subject), format_(format), metrics_(DiskPortrait::metrics(format)), shares_(shares),
          measurer_(measurer), locale_(locale) {
        // Changes need both the toggle and an earlier scan. Otherwise caption_ stays empty, and
        // the list code reads an empty caption as "no change marks".
        const bool showsEarlier = showsChanges && subject.earlier;
        if (showsEarlier) caption_ = portraitText(subject.earlier->listCaption(subject.root.scanDate(), subject.scope, locale));
        layout_.canvas = DiskPortrait::canvasSize(format);
        // A change mark takes 5.6 row sizes plus a gap from each row, so a list with changes gets
        // the full width as a single column.
        layout_.columns = showsEarlier ? 1 : metrics_.columns;
        layout_.isDense = format == DiskPortrait::Format::wide && shares.size() > 8;
        // Must be set before any placing, since row heights, gaps and the caption font are
        // multiples of it.
        rowSize_ = metrics_.row * (layout_.isDense ? 0.88 : 1);
        details_ = displayText(subject.details(locale));
        title_ = displayText(subject.title);
    }

    // Callable only on an rvalue because it moves layout_ out and leaves the builder spent.
    PortraitLayout make() && {
        const double m = metrics_.margin;
        const double width = metrics_.width;
        const double height = metrics_.height;
        if (format_ == DiskPortrait::Format::wide) {
            // The map is a square filling the height between the margins. With a height of 1000
            // and a margin of 50 its side is 900 and the text column starts at 1000.
            const double side = height - 2 * m;
            layout_.map = QRectF(m, m, side, side);
            layout_.mapCornerRadius = 16;
            const double columnX = m + side + m;
            const double columnWidth = width - m - columnX;
            double y = placeHeading(columnX, m, columnWidth) + 24;
            if (hasList()) placeList(columnX, y, columnWidth);
            placeSignature(columnX, height - m - signatureHeight(), columnWidth);
        } else {
            // Margin and padding add up to 250 in the story format, whatever the margin: 60 gives
            // 190 of padding. The content thus keeps 250 clear at top and bottom.
            const double padding = format_ == DiskPortrait::Format::story ? 250 - m : 0;
            const double spacing = m / 2;
            const double top = m + padding;
            const double bottom = height - m - padding;
            const double contentWidth = width - 2 * m;
            // From here the heading grows down from the top while signature and list stack up from
            // the bottom. The map comes last because its height is whatever remains between them.
            const double headingBottom = placeHeading(m, top, contentWidth);
            const double signatureTop = bottom - signatureHeight();
            placeSignature(m, signatureTop, contentWidth);
            double mapBottom = signatureTop - spacing;
            if (hasList()) {
                // The list is placed by its height alone, so listHeight() must add up the same
                // line heights and gaps that placeList() uses, or the list would run into the
                // signature or leave a hole.
                const double listTop = mapBottom - listHeight();
                placeList(m, listTop, contentWidth);
                mapBottom = listTop - spacing;
            }
            const double mapTop = headingBottom + spacing;
            // A tall heading and list can leave less than nothing; the map then becomes a
            // rectangle of height 0 instead of a negative one.
            layout_.map = QRectF(m, mapTop, contentWidth, std::max(0.0, mapBottom - mapTop));
            layout_.mapCornerRadius = 0.36 * m;
        }
        return std::move(layout_);
    }

private:
    // A caption alone still counts as a list, even when there are no shares.
    bool hasList() const { return !shares_.empty() || !caption_.isEmpty(); }

    // Callers give the top of the line, while the stored position is the baseline: a top of 100
    // and an ascent of 30 give 130. Text starts at the frame's left edge, so right alignment is up
    // to the caller.
    void addText(Role role, const QString& text, const PortraitFont& font, double x, double top, double frameWidth,
                 Ink ink) {
        layout_.texts.push_back(Text{role, text, font, QPointF(x, top + measurer_.ascent(font)),
                                     QRectF(x, top, frameWidth, measurer_.lineHeight(font)), ink});
    }

    // Returns the heading's bottom edge.
    double placeHeading(double x, double y, double width) {
        const double gap = metrics_.caption / 2;
        double top = y;
        const PortraitFont titleFont{metrics_.title, Weight::semibold};
        const FittedLine title = fitted(title_, titleFont, width, 0.7, measurer_);
        // The shrunk line keeps the full line's height, centred in it.
        const double titleHeight = measurer_.lineHeight(titleFont);
        // A title shrunk from a line height of 60 to 48 is moved down by 6. What follows starts
        // after the full 60, so it does not shift with the title's length.
        addText(Role::title, title.text, title.font, x, top + (titleHeight - measurer_.lineHeight(title.font)) / 2, width,
                Ink::secondary);
        top += titleHeight;
        // Relies on the shares being sorted largest first, as KindShare::shares() returns them.
        if (!shares_.empty()) top = placeLargestKind(shares_.front(), x, top + gap, width);
        const PortraitFont detailsFont{metrics_.caption, Weight::regular};
        if (!details_.isEmpty()) {
            top += gap;
            for (const QString& line : wrapped(details_, detailsFont, width, 2, measurer_)) {
                addText(Role::details, line, detailsFont, x, top, width, Ink::secondary);
                top += measurer_.lineHeight(detailsFont);
            }
        }
        layout_.heading = QRectF(x, y, width, top - y);
        return top;
    }

    // Places the percent on a coloured chip with the kind's name beside it, and returns the chip's
    // bottom edge. At a size of 100, a percent 120 wide gets 18 on either side, a chip 156 wide,
    // and the name starts 22 further on.
    double placeLargestKind(const KindShare& share, double x, double y, double width) {
        const double s = metrics_.headline;
        const PortraitFont font{s, Weight::heavy};
        const QString percent = QString::number(share.percent) + QLatin1Char('%');
        const double lineHeight = measurer_.lineHeight(font);
        const QRectF chip(x, y, measurer_.width(percent, font) + 0.36 * s, lineHeight + 0.04 * s);
        layout_.patches.push_back({share.kind, chip, 0.2 * s});
        addText(Role::chipPercent, percent, font, x + 0.18 * s, y + 0.02 * s, chip.width() - 0.36 * s, Ink::chip);
        const double nameX = chip.right() + 0.22 * s;
        const double room = std::max(0.0, x + width - nameX);
        const FittedLine name = fitted(portraitText(std::string(ormivale::name(share.kind))), font, room, 0.6, measurer_);
        // Centred on the chip with the fitted font's own line height, since the name may have
        // shrunk while the percent did not.
        addText(Role::largestKindName, name.text, name.font, nameX,
                chip.center().y() - measurer_.lineHeight(name.font) / 2, room, Ink::primary);
        layout_.largestKindLabel = PortraitLayout::largestKindSpoken(share);
        return chip.bottom();
    }

    // The swatch and both full-size fonts must fit, so the tallest of the three decides.
    double rowHeight() const {
        return std::max({0.85 * rowSize_, measurer_.lineHeight({rowSize_, Weight::medium}),
                         measurer_.lineHeight({rowSize_, Weight::semibold})});
    }
    double rowSpacing() const { return (layout_.isDense ? 0.28 : 0.5) * rowSize_; }
    int rowsPerColumn() const {
        const int columns = std::max(1, layout_.columns);
        // Rounds up: 7 shares in 2 columns give 4 rows, filled as 4 and 3. No shares give 0.
        return (static_cast<int>(shares_.size()) + columns - 1) / columns;
    }
    PortraitFont captionFont() const { return {0.78 * rowSize_, Weight::semibold}; }

    double listHeight() const {
        const int rows = rowsPerColumn();
        // There is one gap fewer than there are rows: 4 rows of 30 with gaps of 10 take 150.
        // Without rows the gap count would be -1, hence the check.
        const double rowsHeight = rows > 0 ? rows * rowHeight() + (rows - 1) * rowSpacing() : 0;
        if (caption_.isEmpty()) return rowsHeight;
        return measurer_.lineHeight(captionFont()) + (rows > 0 ? 0.6 * rowSize_ + rowsHeight : 0);
    }

    void placeList(double x, double y, double width) {
        const double s = rowSize_;
        double top = y;
        if (!caption_.isEmpty()) {
            addText(Role::listCaption, elided(caption_, captionFont(), width, measurer_), captionFont(), x, top, width,
                    Ink::secondary);
            top += measurer_.lineHeight(captionFont()) + 0.6 * s;
        }
        const int columns = std::max(1, layout_.columns);
        // Neighbouring columns are 2.4 row sizes apart. A width of 1000 with a row size of 30 and
        // 2 columns leaves 464 for each.
        const double columnWidth = (width - 2.4 * s * (columns - 1)) / columns;
        const int rows = rowsPerColumn();
        for (size_t index = 0; index < shares_.size(); ++index) {
            // Fills one column from top to bottom before the next; with 4 rows, index 5 lands in
            // column 1, row 1. `rows` is 0 only without shares, and then the loop body does not
            // run.
            const int column = static_cast<int>(index) / rows;
            const int row = static_cast<int>(index) % rows;
            const double rowX = x + column * (columnWidth + 2.4 * s);
            const double rowY = top + row * (rowHeight() + rowSpacing());
            placeRow(shares_[index], QRectF(rowX, rowY, columnWidth, rowHeight()));
            // Kept in step with the rows and spokenRows that placeRow() appends, so one index
            // finds a share in all three.
            layout_.rowColumns.push_back(column);
        }
        layout_.list = QRectF(x, y, width, listHeight());
    }

    // Works inwards from the right edge: change mark, then percent, with the name taking what is
    // left after the swatch.
    void placeRow(const KindShare& share, const QRectF& frame) {
        const double s = rowSize_;
        const bool marksChanges = !caption_.isEmpty();
        layout_.rows.push_back(frame);
        const double swatch = 0.85 * s;
        layout_.patches.push_back({share.kind, QRectF(frame.x(), frame.center().y() - swatch / 2, swatch, swatch), 0.22 * s});
        const auto centred = [&](const PortraitFont& font) { return frame.center().y() - measurer_.lineHeight(font) / 2; };

        const double changeWidth = marksChanges ? 5.6 * s : 0;
        const double percentRight = frame.right() - (marksChanges ? changeWidth + 0.6 * s : 0);
        const PortraitFont percentFont{s, Weight::semibold};
        const QString percent = QString::number(share.percent) + QLatin1Char('%');
        const double percentWidth = measurer_.width(percent, percentFont);
        // Reserves at least 2.8 row sizes, so names have equal room beside "5%" and "25%" as long
        // as both fit in it. The percent itself is right-aligned by its true width.
        const double percentFrame = std::max(2.8 * s, percentWidth);
        addText(Role::rowPercent, percent, percentFont, percentRight - percentWidth, centred(percentFont), percentWidth,
                Ink::primary);

        const PortraitFont nameFont{s, Weight::medium};
        const double nameX = frame.x() + swatch + 0.6 * s;
        const double nameRoom = std::max(0.0, percentRight - percentFrame - 0.8 * s - 0.6 * s - nameX);
        addText(Role::rowName, elided(portraitText(std::string(ormivale::name(share.kind))), nameFont, nameRoom, measurer_),
                nameFont, nameX, centred(nameFont), nameRoom, Ink::primary);

        if (marksChanges) {
            const PortraitFont markFont{0.82 * s, Weight::medium};
            // No change means that the difference rounded to 0 percent, not that the bytes are
            // equal.
            const QString words = share.change ? portraitText(share.change->words(locale_)) : QStringLiteral("same");
            addText(Role::changeMark, elided(words, markFont, changeWidth, measurer_), markFont,
                    frame.right() - changeWidth, centred(markFont), changeWidth, Ink::secondary);
        }
        layout_.spokenRows.push_back(PortraitLayout::spokenRow(share, subject_.scope, marksChanges, locale_));
    }

    // The signature uses the row size from the metrics instead of rowSize_, so a dense list does
    // not shrink it.
    PortraitFont productFont() const { return {metrics_.row, Weight::bold}; }
    PortraitFont taglineFont() const { return {0.82 * metrics_.row, Weight::regular}; }
    // The 2 between the lines appears again in placeSignature(), both in the text block's height
    // and in the tagline's top; change them together.
    double signatureHeight() const {
        return std::max(metrics_.mark,
                        measurer_.lineHeight(productFont()) + 2 + measurer_.lineHeight(taglineFont()));
    }

    void placeSignature(double x, double y, double width) {
        const double mark = metrics_.mark;
        const double height = signatureHeight();
        layout_.mark = QRectF(x, y + (height - mark) / 2, mark, mark);
        const double textX = x + mark + 0.3 * mark;
        const double room = std::max(0.0, x + width - textX);
        const double linesHeight = measurer_.lineHeight(productFont()) + 2 + measurer_.lineHeight(taglineFont());
        // Mark and text block are each centred in the signature's height, so the shorter one sits
        // in the middle of the taller.
        const double top = y + (height - linesHeight) / 2;
        addText(Role::productName, QStringLiteral("Ormivale"), productFont(), textX, top, room, Ink::primary);
        addText(Role::tagline, elided(QString::fromUtf8(PortraitLayout::tagline), taglineFont(), room, measurer_),
                taglineFont(), textX, top + measurer_.lineHeight(productFont()) + 2, room, Ink::secondary);
        layout_.signature = QRectF(x, y, width, height);
    }

    const PortraitSubject& subject_;
    DiskPortrait::Format format_;
    const DiskPortrait::Metrics& metrics_;
    const std::vector<KindShare>& shares_;
    const PortraitTextMeasurer& measurer_;
    const TextLocale& locale_;
    QString caption_;
    QString title_;
    QString details_;
    double rowSize_ = 0;
    PortraitLayout layout_;
};

} // namespace

// The pointer leads into `texts`: it is null when the role was not placed, and it dangles once
// that vector changes or the layout is gone.
const PortraitLayout::Text* PortraitLayout::firstText(Role role) const {
    const auto found = std::find_if(texts.begin(), texts.end(), [&](const Text& text) { return text.role == role; });
    return found == texts.end() ? nullptr : &*found;
}

// Returns pointers into `texts`, in the order of placing, with the same lifetime as those of
// firstText(). A details text wrapped onto two lines gives two entries.
std::vector<const PortraitLayout::Text*> PortraitLayout::textsOf(Role role) const {
    std::vector<const Text*> found;
    for (const Text& text : texts)
        if (text.role == role) found.push_back(&text);
    return found;
}

PortraitLayout PortraitLayout::make(const PortraitSubject& subject, DiskPortrait::Format format, bool showsChanges,
                                    const std::vector<KindShare>& shares, const PortraitTextMeasurer& measurer,
                                    const TextLocale& locale) {
    // The builder is a temporary that ends with this statement, so its references to the arguments
    // stay valid throughout.
    return Builder(subject, format, showsChanges, shares, measurer, locale).make();
}

// Reads as the kind's name followed by, for example, ", 25 percent of the disk, new since the last
// scan". Any scope other than folder is spoken as the disk.
QString PortraitLayout::spokenRow(const KindShare& share, PortraitSubject::Scope scope, bool showsChanges,
                                  const TextLocale& locale) {
    std::string spoken = std::string(name(share.kind)) + ", " + std::to_string(share.percent) + " percent of the " +
                         (scope == PortraitSubject::Scope::folder ? "folder" : "disk");
    if (showsChanges)
        spoken += ", " + (share.change ? share.change->spokenWords(locale) : std::string("about the same as the last scan"));
    return portraitText(spoken);
}

QString PortraitLayout::largestKindSpoken(const KindShare& share) {
    return portraitText("Mostly " + std::string(name(share.kind)) + ", " + std::to_string(share.percent) + " percent");
}

} // namespace ormivale
