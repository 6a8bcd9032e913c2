/*
 * Turns the current settings into everything the Settings window shows: titles, choices, and which
 * sections appear. It reads only its argument and keeps no state, so the window can call it again
 * after each change and compare the results. Sections that do not apply keep their defaults, with
 * empty texts and false flags.
 */
#include "AppFeature/Settings/SettingsModel.hpp"

#include <algorithm>

namespace ormivale {

SettingsModel settingsModel(const SettingsValues& values) {
    SettingsModel model;
    model.levelsLabel = QStringLiteral("Levels in a new scan:");
    model.levelChoices.push_back({QStringLiteral("All levels"), std::nullopt});
    model.levelChoices.push_back({QStringLiteral("1 level"), 1});
    for (int depth = 2; depth <= 6; ++depth) model.levelChoices.push_back({QStringLiteral("%1 levels").arg(depth), depth});
    // A depth the list does not offer (written by hand, or by another version) is shown as it
    // is rather than as a choice it is not.
    const auto stored = values.defaultDisplayDepth;
    // Optionals are compared here, so an unset depth matches "All levels", whose depth is empty
    // too.
    auto found = std::find_if(model.levelChoices.begin(), model.levelChoices.end(),
                              [&](const SettingsModel::LevelChoice& choice) { return choice.depth == stored; });
    if (found == model.levelChoices.end()) {
        // An unset depth has matched above, so `stored` holds a value here. A stored 9 adds "9
        // levels" after the seven fixed choices, at index 7.
        model.levelChoices.push_back({*stored == 1 ? QStringLiteral("1 level") : QStringLiteral("%1 levels").arg(*stored), stored});
        // Appending may move the vector's storage and invalidate `found`, so it is taken anew.
        found = model.levelChoices.end() - 1;
    }
    // For a stored depth of 3 this is 3, because "All levels" takes index 0.
    model.selectedLevel = size_t(found - model.levelChoices.begin());

    if (values.updates) {
        model.showsUpdates = true;
        model.updatesTitle = QStringLiteral("Check for updates automatically");
        model.checksAutomatically = values.updates->checksAutomatically;
        model.updatesCaption = QStringLiteral("Once a day, Ormivale asks %1 whether a new version is out. The check "
                                              "carries your versions of Ormivale and of the system, and nothing about "
                                              "your files.")
                                   .arg(values.updates->hostName);
    }

    if (values.hasAssistantServer) {
        model.showsAssistants = true;
        model.assistantsTitle = QStringLiteral("Let AI assistants read scan results");
        model.areAIAssistantsAllowed = values.areAIAssistantsAllowed;
        model.assistantsCaption = QStringLiteral(
            "Claude and other assistants on this computer can ask Ormivale for folder sizes and the largest files in "
            "the scans you save. Your assistant sees the names and sizes it asks for. Ormivale can’t delete or move "
            "anything for it. To connect an assistant, click Copy Setup. It copies a whole configuration file that "
            "lists the ormivale server under mcpServers. Paste it as your assistant’s MCP configuration file, or, when "
            "that file already lists servers under mcpServers, add only the ormivale entry next to them.");
        model.copySetupTitle = QStringLiteral("Copy Setup");
        model.copiedTitle = QStringLiteral("Copied");
        // The button is usable only while assistants are allowed; its section is shown either way.
        model.canCopySetup = values.areAIAssistantsAllowed;
    }
    return model;
}

} // namespace ormivale
