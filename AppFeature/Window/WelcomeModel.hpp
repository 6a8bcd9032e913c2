#pragma once

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Text/TextLocale.hpp"

#include <QString>

#include <optional>
#include <vector>

namespace ormivale {

// One mounted volume offered for a scan: its icon, name, free space and a bar of the space used.
struct DiskButtonModel {
    enum class BarTint { prominent, warning, secondary };
    URL url;
    QString iconName;
    QString name;
    std::optional<QString> availableSpace; // "245 GB available, almost full"
    std::optional<double> usedFraction;    // none: no bar
    BarTint barTint = BarTint::secondary;
    QString help;
    bool isProminent = false;
    bool operator==(const DiskButtonModel&) const = default;
};

// "245 GB available"; none without an available capacity.
std::optional<std::string> availableSpace(const Volume& volume, const TextLocale& locale = {});
// Used over total, never below 0; none unless both are known and the total is positive.
std::optional<double> usedFraction(const Volume& volume);
// "245 GB of 494 GB available", "245 GB available", "494 GB" or "".
std::string availableSpaceSummary(const Volume& volume, const TextLocale& locale = {});
DiskButtonModel diskButtonModel(const Volume& volume, bool isProminent, const TextLocale& locale = {});
// How wide the bar's fill is: never narrower than the bar is high.
double capacityFillWidth(double fraction, double trackWidth, double trackHeight);

// What the window offers while no folder is open.
struct WelcomeModel {
    struct Offer {
        QString title;
        QString iconName;
        QString help;
        URL url;
        bool operator==(const Offer&) const = default;
    };
    QString heading;
    QString description;
    std::vector<DiskButtonModel> disks;
    bool isScanFolderProminent = false; // answers Return when no start-up disk is listed
    std::vector<Offer> suggested;
    std::vector<Offer> recent; // the first three
    bool offersFullDiskAccess = false;
    QString fullDiskAccessText;
    bool isCompact = false;
    bool operator==(const WelcomeModel&) const = default;

    static inline const QString scanFolderTitle = QStringLiteral("Scan Folder…");
    static inline const QString recentTitle = QStringLiteral("Recent folders");
    static inline const QString howItWorksTitle = QStringLiteral("How Ormivale works");
    static inline const QString fullDiskAccessTitle = QStringLiteral("Set Up Full Disk Access…");
};

WelcomeModel welcomeModel(const Explorer::State& state, bool isCompact, const TextLocale& locale = {});
// The facts that change the full layout's height: a change of them measures it again.
std::vector<int> welcomeLayoutInputs(const Explorer::State& state);
// Compact once the full layout, measured earlier, is taller than the room offered.
bool isWelcomeCompact(std::optional<double> fullHeight, double offeredHeight);

} // namespace ormivale
