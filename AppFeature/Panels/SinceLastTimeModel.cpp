/*
 * Turns the explorer's state and a kept summary of changes into the texts the strip shows. The
 * summary is first measured against the shown tree, and the total, the places and the date in the
 * link's tool tip then come from that one result. Nothing is stored or changed here, so the same
 * inputs in the same locale give the same wording.
 */
#include "AppFeature/Panels/SinceLastTimeModel.hpp"

#include "AppFeature/Text/DisplayText.hpp"

namespace ormivale {

ChangeStep changeStep(const KeptScanChanges::Place& place) {
    // A new place counts as added whatever its bytes; only a place that existed before gets a step
    // from its signed change.
    return place.isNew ? ChangeStep::added : changeStepOfResize(place.bytes);
}

SinceLastTimeModel sinceLastTimeModel(const Explorer::State& state, const KeptScanChanges& summary,
                                      const HomeFolder& home, const TextLocale& locale) {
    // The total and its places, both as the shown tree has them now: the tree follows the disk
    // after the summary was made.
    const KeptScanChanges changes = state.root ? summary.measuredAgainst(*state.root) : KeptScanChanges(summary);
    SinceLastTimeModel model;
    model.total = QString::fromStdString(changes.since(locale) + ": " + changes.total(locale));
    model.totalToolTip = changes.isFromFullScan
                             ? QStringLiteral("Measured by scanning the whole folder again.")
                             : QStringLiteral("Measured by reading the folders the system recorded as changed since "
                                              "your last scan.");
    // Without a tree the places stay empty, while the total is still given, from the summary as it
    // was kept.
    if (state.root) {
        for (const KeptScanChanges::Place& place : changes.places) {
            SinceLastTimeModel::Place shown;
            shown.url = place.url;
            shown.name = displayText(place.name);
            shown.change = QString::fromStdString(place.change(locale));
            shown.step = changeStep(place);
            shown.toolTip = QStringLiteral("Show ") + displayText(home.abbreviating(place.url.path())) +
                            QStringLiteral(" on the map");
            // Joined from the two texts set above, so it has to follow them.
            shown.accessibleName = shown.name + QStringLiteral(", ") + shown.change;
            model.places.push_back(std::move(shown));
        }
    }
    const bool showsKeptChanges = state.isShowingKeptScanChanges();
    // The link needs an earlier scan. Another comparison on the map removes it, but the comparison
    // with the kept changes does not, since the link is then the way back.
    if (state.previousScan && (!state.comparison || showsKeptChanges)) {
        model.showChangesTitle = showsKeptChanges ? QStringLiteral("Hide Changes") : QStringLiteral("Show Changes");
        if (showsKeptChanges)
            model.showChangesToolTip = QStringLiteral("Color the map by kind again");
        else if (changes.date)
            model.showChangesToolTip = QStringLiteral("Color what grew, shrank or is new since ") +
                                       QString::fromStdString(locale.dateAndTime(*changes.date)) + u'.';
        else
            model.showChangesToolTip = QStringLiteral("Color what grew, shrank or is new since your last scan.");
    }
    return model;
}

} // namespace ormivale
