#pragma once

#include "AppFeature/Services/AppSettings.hpp"
#include "AppFeature/Services/FileActions.hpp"
#include "AppFeature/Settings/SettingsModel.hpp"
#include "Architecture/Shared/Shared.hpp"
#include "Architecture/Store/Subscription.hpp"

#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace ormivale {

// The Settings window. Every control reads and writes a shared setting, so the explorer and
// the assistant server (a separate program reading the settings file) see a change without a
// message from here, and a change made elsewhere shows here at once.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    // The update framework's own setting, when updates are configured.
    struct AutomaticUpdates {
        std::function<bool()> get;
        std::function<void(bool)> set;
        QString hostName;
    };

    struct Dependencies {
        Shared<std::optional<int>> defaultDisplayDepth;
        Shared<bool> areAIAssistantsAllowed;
        // Replaces the clipboard's contents with a plain text.
        std::function<void(const QString&)> copyText;
        std::optional<AutomaticUpdates> automaticUpdates;
        // The installed assistant server's path (bytes), or none.
        std::optional<std::string> assistantServer;
    };

    // The application's links: the shared settings, the clipboard through the file actions, and
    // what is installed or configured.
    static Dependencies dependencies(const AppSettings& settings, const FileActions& fileActions,
                                     std::optional<AutomaticUpdates> automaticUpdates,
                                     std::optional<std::string> assistantServer);

    explicit SettingsView(Dependencies dependencies, QWidget* parent = nullptr);
    ~SettingsView() override;

    QComboBox* levelsPicker() const { return levels_; }
    QCheckBox* updatesToggle() const { return updates_; }
    QCheckBox* assistantsToggle() const { return assistants_; }
    QPushButton* copySetupButton() const { return copySetup_; }
    // Shown only when the last Copy Setup could not make the setup.
    QLabel* copySetupError() const { return copyError_; }
    // Shown only when the last change could not be saved.
    QLabel* saveError() const { return saveError_; }
    // How long Copy Setup says "Copied" after it copied.
    static constexpr std::chrono::milliseconds copiedDuration{2000};

protected:
    void changeEvent(QEvent* event) override;

private:
    SettingsValues currentValues() const;
    void apply();
    void applyTextStyles();
    void copySetup();
    // Writes a setting and tells the user when it did not stick (the settings file could not
    // be written): the control then shows the value that is really stored.
    template <typename T>
    void write(Shared<T>& setting, const T& value);

    Dependencies dependencies_;
    std::vector<SettingsModel::LevelChoice> levelChoices_;
    QComboBox* levels_ = nullptr;
    QCheckBox* updates_ = nullptr;
    QLabel* updatesCaption_ = nullptr;
    QCheckBox* assistants_ = nullptr;
    QLabel* assistantsCaption_ = nullptr;
    QPushButton* copySetup_ = nullptr;
    QLabel* copyError_ = nullptr;
    QTimer* copiedShown_ = nullptr; // runs while the button says "Copied"
    QLabel* saveError_ = nullptr;
    Subscription depthObservation_;
    Subscription assistantsObservation_;
};

} // namespace ormivale
