/*
 * Turns the feature's state into the texts and sections of the panel without touching a widget.
 * make() writes the headline and the explanation for every status, then lets the status decide the
 * body, the status text, the sections and the closing note. The view compares two results to
 * decide whether to rebuild, so whatever should appear on screen has to be part of the model.
 */
#include "AppFeature/DiskSpace/HiddenSpaceViewModel.hpp"

#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

namespace ormivale {
namespace {

std::vector<HiddenSpaceViewModel::Row> withButtons(const std::vector<HiddenSpaceBreakdown::Row>& rows) {
    std::vector<HiddenSpaceViewModel::Row> result;
    for (const auto& row : rows) {
        // Stays empty for a row without an action. The view makes a button only when the action
        // and its title are both present, so the two are set together here.
        std::optional<std::string> button;
        if (row.action)
            button = row.action->kind == HiddenSpaceBreakdown::RowAction::Kind::showInMap ? "Show in Map"
                                                                                           : "Set Up Full Disk Access…";
        result.push_back({row, std::move(button)});
    }
    return result;
}

HiddenSpaceViewModel::Section inTheMap(const std::vector<HiddenSpaceBreakdown::Row>& rows) {
    return {"In the map", "Folders that apps and the system fill on their own.", withButtons(rows)};
}

} // namespace

HiddenSpaceViewModel HiddenSpaceViewModel::make(const HiddenSpaceDetail::State& state, const TextLocale& locale) {
    HiddenSpaceViewModel model;
    model.headline = "Not in this map: " + FileSizeFormatStyle{false, locale.locale}.format(state.unmapped);
    // Linux has no storage settings of its own to compare with, so the sentence ends at the map.
    model.explanation = "Space in use on " + state.volume.name + " that no folder in the map shows.";
    if (std::holds_alternative<HiddenSpaceDetail::State::Reading>(state.status)) {
        model.body = Body::reading;
        model.status = "Reading the disk…";
    } else if (const auto* unexplained = std::get_if<HiddenSpaceDetail::State::Unexplained>(&state.status)) {
        model.body = Body::unexplained;
        model.status = "The system didn’t say what this space holds. It’s usually space the file system keeps for "
                       "itself, snapshots, and folders Ormivale couldn’t read.";
        // An empty list adds no section, so the title and subtitle do not stand above nothing.
        if (!unexplained->foldersInMap.empty()) model.sections.push_back(inTheMap(unexplained->foldersInMap));
    } else {
        // Cannot throw as long as Reading and Unexplained are the only other statuses; a fourth
        // one would need its own branch above.
        const auto& breakdown = std::get<HiddenSpaceDetail::State::Read>(state.status).breakdown;
        model.body = Body::read;
        // The section without a title comes first and is added even when it has no rows.
        model.sections.push_back({std::nullopt, std::nullopt, withButtons(breakdown.notInMap)});
        if (!breakdown.inMap.empty()) model.sections.push_back(inTheMap(breakdown.inMap));
        model.closingNote = "Sizes come from the system and from scanning. They may not add up exactly to the used "
                            "space other disk tools show, which also changes as files are written and deleted.";
    }
    return model;
}

} // namespace ormivale
