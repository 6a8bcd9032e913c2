/*
 * Turns the explorer's state into plain values that the window then shows: page, bars and title,
 * toolbar buttons, and the panel for a map with nothing to draw. Each builder takes the state by
 * const reference and keeps nothing between calls, so the window calls them afresh whenever the
 * state changes. The window picks its page from the first model, and asks for the empty map's
 * panel only when that model chose the empty map. The toolbar model is compared with the previous
 * one, so equal states cost no widget updates.
 */
#include "AppFeature/Window/ExplorerViewModel.hpp"

#include "AppFeature/Map/MapContextMenuModel.hpp"
#include "AppFeature/Text/DisplayText.hpp"
#include "AppFeature/Window/StatusBarModel.hpp"

namespace ormivale {
namespace {

// A command's wording and icon come from the command itself, and only its enabled flag depends on
// the state, through membership in the set the caller fetched once for all buttons.
ToolbarButton commandButton(Explorer::Command command, const std::set<Explorer::Command>& available) {
    return ToolbarButton{QString::fromUtf8(title(command).data(), qsizetype(title(command).size())),
                         commandIconName(command),
                         QString::fromUtf8(help(command).data(), qsizetype(help(command).size())),
                         available.contains(command)};
}

// Keeps words that belong together on one line.
std::string unbroken(std::string text) {
    // The phrases must match the texts below letter for letter, since a reworded sentence simply
    // finds no match and may wrap inside the phrase.
    for (const std::string phrase : {"Full Disk Access", "scan again"}) {
        std::string joined = phrase;
        for (size_t at = joined.find(' '); at != std::string::npos; at = joined.find(' ', at))
            joined.replace(at, 1, "\u00A0");
        // The search resumes after the inserted text. The no-break space takes two bytes in UTF-8,
        // so "scan again" grows from 10 bytes to 11 and the step uses the joined size, not the
        // phrase's.
        for (size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, at + joined.size()))
            text.replace(at, phrase.size(), joined);
    }
    return text;
}

} // namespace

ExplorerViewModel explorerViewModel(const Explorer::State& state) {
    ExplorerViewModel model;
    const auto zoomed = state.zoomedNode();
    const auto emptyMap = state.emptyMap();
    const bool scanning = state.isScanning();
    // The order decides. A zoomed node wins over a running scan, so a rescan keeps the old map on
    // screen. The preview needs progress with at least one top-level item, and the window relies
    // on that when it dereferences the progress, just as it dereferences the empty map's reason on
    // the empty page.
    if (zoomed && emptyMap) model.mapArea = ExplorerViewModel::MapArea::emptyMap;
    else if (zoomed) model.mapArea = ExplorerViewModel::MapArea::treemap;
    else if (scanning && state.scanProgress && !state.scanProgress->topLevelItems.empty())
        model.mapArea = ExplorerViewModel::MapArea::scanPreview;
    else if (scanning) model.mapArea = ExplorerViewModel::MapArea::scanning;
    else model.mapArea = ExplorerViewModel::MapArea::welcome;

    model.showsPathBar = zoomed.has_value();
    model.showsSinceLastTime = state.sinceLastTime().has_value();
    // A comparison takes precedence over the kinds, and an empty map leaves the legend at none.
    if (state.comparison && !emptyMap) model.legend = ExplorerViewModel::Legend::changes;
    else if (zoomed && !emptyMap) model.legend = ExplorerViewModel::Legend::kinds;
    model.showsStatusBar = statusBarHasContent(state);
    // Tests the chosen page rather than the zoomed node, so an empty map gets no overlay during a
    // rescan.
    model.showsRescanOverlay = model.mapArea == ExplorerViewModel::MapArea::treemap && scanning;

    // Linux has no window subtitle: it joins the title. The window system lays the title out
    // as one line, so the names in it are shown, and isolated, one by one.
    const auto shownName = [](const std::string& name) { return nameInSentence(displayText(name)).toStdString(); };
    std::string title = zoomed ? shownName(state.zoomedName()) : state.windowTitle();
    // With title "Photos" and subtitle "3 items" the window reads "Photos  ·  3 items"; an empty
    // subtitle adds no separator.
    if (const std::string subtitle = state.windowSubtitle({}, shownName); !subtitle.empty()) title += "  ·  " + subtitle;
    model.windowTitle = QString::fromStdString(title);
    return model;
}

ExplorerToolbarModel explorerToolbarModel(const Explorer::State& state) {
    using Command = Explorer::Command;
    using Direction = Explorer::FocusDirection;
    ExplorerToolbarModel model;
    const auto available = state.availableCommands();
    model.isScanning = state.isScanning();
    // Both forms are enabled, so this one button can always either start or stop a scan.
    model.scan = model.isScanning
                     ? ToolbarButton{QStringLiteral("Stop Scan"), QStringLiteral("process-stop"),
                                     QStringLiteral("Stop the scan (Esc)"), true}
                     : ToolbarButton{QStringLiteral("Scan Folder…"), QStringLiteral("folder-open"),
                                     QStringLiteral("Choose a folder to scan (Ctrl+O)"), true};
    model.scanAgain.title = QStringLiteral("Scan Again");
    model.scanAgain.iconName = QStringLiteral("view-refresh");
    model.scanAgain.isEnabled = state.root && !model.isScanning;
    // The running scan is tested before the root, so the help names the reason that currently
    // disables the button.
    model.scanAgain.help = model.isScanning ? QStringLiteral("Scan Again is available when this scan finishes or stops.")
                           : state.root
                               ? QStringLiteral("Scan this folder again to show changes made outside Ormivale (Ctrl+R)")
                               : QStringLiteral("Scan a folder first. Scan Again then refreshes it.");
    // The window pairs these three lists with its buttons by index, using its own button counts as
    // the bounds. Order and length must match the loops in buildToolbar, or a button would show
    // another's command or the read would run past the end.
    for (const Direction direction : {Direction::up, Direction::down})
        model.focus.emplace_back(direction, commandButton(state.focusButtonCommand(direction), available));
    for (const Command command : {Command::zoomOut, Command::zoomIn})
        model.zoom.emplace_back(command, commandButton(command, available));
    for (const Command command : {Command::open, Command::quickLook, Command::reveal, Command::moveToTrash})
        model.commands.emplace_back(command, commandButton(command, available));
    model.isShowingLargestItems = state.isShowingLargestItems.get();
    model.largestFiles = ToolbarButton{QStringLiteral("Largest Files"), QStringLiteral("view-list-details"),
                                       model.isShowingLargestItems
                                           ? QStringLiteral("Hide the largest files (Ctrl+Alt+I)")
                                           : QStringLiteral("Show the largest files in this folder (Ctrl+Alt+I)"),
                                       true};
    return model;
}

EmptyMapModel emptyMapModel(const Explorer::State& state, const Explorer::EmptyMap& reason, const TextLocale& locale) {
    using Case = Explorer::EmptyMap::Case;
    const std::string name = state.zoomedName();
    // Linux has no privacy permission to offer: there the texts say what the account may not read.
    const bool offersAccess = !state.hasFullDiskAccess && (reason.kind == Case::unreadable || reason.kind == Case::protected_);
    std::string title;
    std::string description;
    QString icon = QStringLiteral("folder");
    switch (reason.kind) {
    case Case::onlyEmptyItems:
        title = "Nothing to draw in " + name;
        // One item gets its own sentence, while a count of 3 gives "Its 3 items take up no space
        // on this disk."
        description = reason.count == 1 ? "Its only item takes up no space on this disk."
                                        : "Its " + locale.integer(reason.count) + " items take up no space on this disk.";
        break;
    case Case::noItems:
        title = name + " is empty";
        description = "There’s nothing in this folder to draw.";
        break;
    case Case::unreadable:
        icon = QStringLiteral("lock");
        title = "Ormivale couldn’t read " + name;
        description = offersAccess ? unbroken("It may be private to the system, or on a disk that’s no longer "
                                              "connected. If it’s private, give Ormivale Full Disk Access, then scan "
                                              "again.")
                                   : "Your account may not be allowed to read it, or it is on a disk that’s no longer "
                                     "connected.";
        break;
    case Case::protected_:
        icon = QStringLiteral("lock");
        title = offersAccess ? "The system keeps " + name + " private" : "Ormivale isn’t allowed to read " + name;
        description = offersAccess ? unbroken("To see what’s in it, give Ormivale Full Disk Access, then scan again.")
                                   : "Your account isn’t allowed to read what’s in it.";
        break;
    }
    // The name went into the title as it came, so displayText runs here over the finished
    // sentences.
    EmptyMapModel model{displayText(title), displayText(description), icon, {}};
    if (offersAccess)
        model.buttons.push_back({QStringLiteral("Set Up Full Disk Access…"), true, Explorer::FullDiskAccessButtonTapped{}});
    // An empty zoom path leaves no level to go back to, so scanning is offered instead. Buttons
    // keep the order they are pushed in, with the access button, when present, first and the only
    // prominent one.
    if (state.zoomPath.empty()) {
        model.buttons.push_back({QStringLiteral("Scan Again"), false, Explorer::ScanAgainButtonTapped{}});
        model.buttons.push_back({QStringLiteral("Scan Another Folder…"), false, Explorer::ScanButtonTapped{}});
    } else {
        model.buttons.push_back({QStringLiteral("Zoom Out"), false, Explorer::CommandInvoked{Explorer::Command::zoomOut}});
    }
    return model;
}

} // namespace ormivale
