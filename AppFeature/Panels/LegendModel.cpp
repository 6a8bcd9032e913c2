/*
 * Turns the explorer's state into the texts and numbers of the strip under the map, without
 * touching a widget. `mapLegendModel` is the way in: it picks no legend, the change legend or the
 * kind legend and hands the state's data to the matching builder. Numbers, sizes and percentages
 * follow the given locale, while the words around them are fixed English. The results are plain
 * values that compare with `==`, so a caller can tell whether what is shown would differ.
 */
#include "AppFeature/Panels/LegendModel.hpp"

#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace ormivale {
namespace {

QString legendSizeText(int64_t bytes, const TextLocale& locale, bool showsSign = false) {
    return QString::fromStdString(FileSizeFormatStyle{showsSign, locale.locale}.format(bytes));
}

// Gives nothing for a count below 1, so a change that did not happen leaves no "0 files" behind.
std::optional<QString> changePart(int count, const QString& word, int64_t bytes, const TextLocale& locale) {
    if (count < 1) return std::nullopt;
    QString counted = count == 1 ? QStringLiteral("1 file")
                                 : QString::fromStdString(locale.integer(count)) + QStringLiteral(" files");
    const QString amount = legendSizeText(bytes, locale, true);
    // "new" stands before the noun and the other words after it. Replacing " file" also catches
    // the start of " files", so "2 files" becomes "2 new files" and "1 file" becomes "1 new file".
    if (word == QLatin1String("new"))
        return counted.replace(QStringLiteral(" file"), QStringLiteral(" new file")) + QStringLiteral(", ") + amount;
    return counted + u' ' + word + QStringLiteral(", ") + amount;
}

} // namespace

// `share` is a fraction: ICU's percent style multiplies by 100 itself, so 0.42 must come in as
// 0.42 and not as 42. An empty locale name means ICU's default locale.
QString percentText(double share, const TextLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = locale.locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.locale.c_str());
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createPercentInstance(icuLocale, status));
    // Without an ICU formatter the text is built by hand: 0.426 gives 42.6, rounded to "43%", with
    // no locale rules.
    if (U_FAILURE(status) || !format) return QString::number(qRound(share * 100)) + u'%';
    format->setMaximumFractionDigits(0);
    icu::UnicodeString text;
    format->format(share, text);
    std::string utf8;
    text.toUTF8String(utf8);
    return QString::fromStdString(utf8);
}

// Two kinds get a phrase of their own; the rest use their display name in lower case.
QString kindPhrase(FileKind kind) {
    if (kind == FileKind::system) return QStringLiteral("support files");
    if (kind == FileKind::other) return QStringLiteral("other files");
    return QString::fromUtf8(name(kind).data(), qsizetype(name(kind).size())).toLower();
}

KindLegendModel kindLegendModel(const std::map<FileKind, int64_t>& totals, std::optional<FileKind> highlightedKind,
                                const TextLocale& locale) {
    // A kind missing from `totals` counts as 0 bytes.
    auto bytesOf = [&](FileKind kind) {
        const auto found = totals.find(kind);
        return found == totals.end() ? int64_t(0) : found->second;
    };
    int64_t total = 0;
    for (const auto& [kind, bytes] : totals) total += bytes;
    std::vector<FileKind> listed;
    // An unset `highlightedKind` equals no kind, so without a highlight only kinds with bytes are
    // listed.
    for (const FileKind kind : allFileKinds)
        if (bytesOf(kind) > 0 || highlightedKind == kind) listed.push_back(kind);
    // The sort is stable, so kinds of equal size keep their order in `allFileKinds` and do not
    // swap places between two builds. A highlighted kind with 0 bytes ends up last.
    std::stable_sort(listed.begin(), listed.end(), [&](FileKind a, FileKind b) { return bytesOf(a) > bytesOf(b); });

    KindLegendModel model;
    for (const FileKind kind : listed) {
        KindLegendModel::Item item;
        item.kind = kind;
        item.size = bytesOf(kind);
        // The floor of 1 covers a folder without bytes whose highlighted kind is still listed: 0 /
        // 1 gives a share of 0, where 0 / 0 would give NaN. Otherwise 300 bytes of 400 give 0.75,
        // shown as "75%" in English.
        item.share = double(item.size) / double(std::max<int64_t>(total, 1));
        item.isHighlighted = highlightedKind == kind;
        item.name = QString::fromUtf8(name(kind).data(), qsizetype(name(kind).size()));
        item.sizeText = legendSizeText(item.size, locale);
        item.percentText = percentText(item.share, locale);
        // Tooltip and hint tell what a click would do next, so a highlighted chip offers the way
        // back to all kinds.
        item.toolTip = item.isHighlighted ? QStringLiteral("Show every kind")
                                          : QStringLiteral("Highlight ") + kindPhrase(kind) + QStringLiteral(", ") +
                                                item.percentText + QStringLiteral(" of this folder");
        item.accessibleValue = item.sizeText + QStringLiteral(", ") + item.percentText;
        item.accessibleHint = item.isHighlighted ? QStringLiteral("Shows every kind")
                                                 : QStringLiteral("Highlights ") + kindPhrase(kind) +
                                                       QStringLiteral(" on the map");
        model.items.push_back(std::move(item));
    }
    model.showsSmallerItemsKey = !model.items.empty();
    return model;
}

QString changeStepLabel(ChangeStep step) {
    switch (step) {
    case ChangeStep::shrankByAGigabyteOrMore: return QStringLiteral("Shrank 1 GB or more");
    case ChangeStep::shrankBy100Megabytes: return QStringLiteral("Shrank 100 MB to 1 GB");
    case ChangeStep::shrankByAMegabyte: return QStringLiteral("Shrank 1 to 100 MB");
    case ChangeStep::unchanged: return QStringLiteral("About the same");
    case ChangeStep::grewByAMegabyte: return QStringLiteral("Grew 1 to 100 MB");
    case ChangeStep::grewBy100Megabytes: return QStringLiteral("Grew 100 MB to 1 GB");
    case ChangeStep::grewByAGigabyteOrMore: return QStringLiteral("Grew 1 GB or more");
    case ChangeStep::added: return QStringLiteral("New");
    }
    // Reached only by a value outside the enumerators above; its label is empty.
    return {};
}

ChangeLegendModel changeLegendModel(const Comparison& comparison, const std::optional<ScanChanges::Summary>& summary,
                                    const TextLocale& locale) {
    ChangeLegendModel model;
    model.title = QStringLiteral("Since ") + QString::fromStdString(comparison.olderScanTitle(locale)) + u':';
    // The title and the steps are there even without a summary; only the counts are left out then.
    if (summary) {
        // Shrunk and removed bytes are negated so that the signed format shows them as a loss: 3
        // MB removed reads as minus 3 MB. The order here is the order on screen.
        for (auto part : {changePart(summary->newFileCount, QStringLiteral("new"), summary->newBytes, locale),
                          changePart(summary->grownFileCount, QStringLiteral("grew"), summary->grownBytes, locale),
                          changePart(summary->shrunkFileCount, QStringLiteral("shrank"), -summary->shrunkBytes, locale),
                          changePart(summary->removedFileCount, QStringLiteral("removed"), -summary->removedBytes, locale)})
            if (part) model.parts.push_back(std::move(*part));
    }
    for (const ChangeStep step : allChangeSteps) model.steps.push_back({step, changeStepLabel(step)});
    return model;
}

MapLegendModel mapLegendModel(const Explorer::State& state, const TextLocale& locale) {
    const auto zoomed = state.zoomedNode();
    if (!zoomed) return std::monostate{};
    // A comparison whose map has nothing to draw falls through to the kind legend below.
    if (state.comparison && !state.emptyMap()) {
        const auto changes = state.mapChanges();
        // While the state has no changes to give, the legend shows the title and steps without
        // counts.
        return changeLegendModel(*state.comparison,
                                 changes ? std::optional((*changes)->summary()) : std::nullopt, locale);
    }
    return kindLegendModel(zoomed->kindTotals(), state.highlightedKind, locale);
}

} // namespace ormivale
