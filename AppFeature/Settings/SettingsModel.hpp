#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace ormivale {

// What the Settings window holds now.
struct SettingsValues {
    std::optional<int> defaultDisplayDepth = std::nullopt;
    bool areAIAssistantsAllowed = false;
    // The update section, only when updates are configured: whether checks run on their own,
    // and the server they ask.
    struct Updates {
        bool checksAutomatically = false;
        QString hostName;
    };
    std::optional<Updates> updates = std::nullopt;
    // The assistants section, only when the assistant server is installed.
    bool hasAssistantServer = false;
};

struct SettingsModel {
    struct LevelChoice {
        QString title;
        std::optional<int> depth; // none: all levels
        bool operator==(const LevelChoice&) const = default;
    };
    QString levelsLabel;
    std::vector<LevelChoice> levelChoices;
    size_t selectedLevel = 0;

    bool showsUpdates = false;
    QString updatesTitle;
    bool checksAutomatically = false;
    QString updatesCaption;

    bool showsAssistants = false;
    QString assistantsTitle;
    bool areAIAssistantsAllowed = false;
    QString assistantsCaption;
    QString copySetupTitle;
    // What the button says for a moment after it copied, and what a screen reader is told.
    QString copiedTitle;
    bool canCopySetup = false;

    bool operator==(const SettingsModel&) const = default;
};

SettingsModel settingsModel(const SettingsValues& values);

} // namespace ormivale
