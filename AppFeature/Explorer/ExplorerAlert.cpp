/*
 * Turns errors and pending decisions into finished alert values: the wording plus a list of
 * buttons, each carrying the action it sends. Simple failures share one helper that fixes their
 * shape, while the questions and the scan failure assemble their own buttons. Nothing here moves,
 * scans or deletes; a button's action holds the data its handler needs, such as a URL. Names and
 * paths go through decoding or quoting helpers before they join a sentence.
 */
#include "AppFeature/Explorer/ExplorerAlert.hpp"

#include "AppFeature/DiskSpace/SpaceBackTexts.hpp"
#include "OrmivaleCore/Foundation/UTF8.hpp"
#include "OrmivaleCore/Scanning/ScanError.hpp"
#include "OrmivaleCore/Text/DisplayName.hpp"

namespace ormivale {

// The OK button has no action, so dismissing a failure sends nothing. titleName keeps its empty
// default, even when openFailed puts a name in the title.
ExplorerAlert ExplorerAlert::failure(std::string title, const AnyError& error) {
    return ExplorerAlert{std::move(title), error.description(), {Button{"OK", Role::cancel, std::nullopt}}};
}

ExplorerAlert ExplorerAlert::clearKeptScansFailed(const AnyError& error) {
    return failure("Couldn’t Delete Scans of Recent Folders", error);
}
ExplorerAlert ExplorerAlert::moveToTrashFailed(const AnyError& error) { return failure("Couldn’t Move to Trash", error); }
ExplorerAlert ExplorerAlert::moveToApplicationsFailed(const AnyError& error) {
    return failure("Couldn’t Move Ormivale", error);
}
ExplorerAlert ExplorerAlert::openScanFailed(const AnyError& error) { return failure("Couldn’t Open Scan", error); }
ExplorerAlert ExplorerAlert::comparisonFailed(const AnyError& error) { return failure("Couldn’t Compare Scans", error); }
ExplorerAlert ExplorerAlert::saveScanFailed(const AnyError& error) { return failure("Couldn’t Save Scan", error); }
ExplorerAlert ExplorerAlert::savePortraitFailed(const AnyError& error) { return failure("Couldn’t Save Image", error); }
ExplorerAlert ExplorerAlert::openFailed(const OpenError& error) {
    // A file name need not be valid UTF-8, so it is decoded before it is joined to the title's own
    // text.
    const std::string name = "“" + decodeUTF8Replacing(error.url.lastPathComponent()) + "”";
    // Either condition selects the file manager wording, so noFileManager reads “Couldn’t Show”
    // even when showing is false. A failed open of a.txt for another reason, with showing false,
    // reads “Couldn’t Open “a.txt””.
    if (error.reason == OpenError::Reason::noFileManager || error.showing)
        return failure("Couldn’t Show " + name + " in the File Manager", error);
    return failure("Couldn’t Open " + name, error);
}

ExplorerAlert ExplorerAlert::offerMoveToApplications(AppMisplacement misplacement) {
    std::string message;
    // There is no default, so a new AppMisplacement needs its own case here; without one the
    // message stays empty while the title and buttons still appear.
    switch (misplacement) {
    case AppMisplacement::diskImage:
        message = "Ormivale is running from its disk image, so it can’t update itself, and it closes when you eject "
                  "the disk image. Move to Applications copies it to the Applications folder and reopens it from "
                  "there.";
        break;
    case AppMisplacement::downloads:
        message = "Ormivale is running from your Downloads folder. Move to Applications moves it to the "
                  "Applications folder, with your other apps, and reopens it from there.";
        break;
    case AppMisplacement::translocated:
        message = "The system is running a temporary copy of Ormivale, so it can’t update itself. Move to "
                  "Applications copies it to the Applications folder and reopens it from there.";
        break;
    }
    // Both buttons send an action, so declining is reported too and not just closed like a plain
    // cancel.
    return ExplorerAlert{"Move Ormivale to the Applications Folder?",
                         std::move(message),
                         {Button{"Move to Applications", std::nullopt, Action(MoveToApplicationsButtonTapped{})},
                          Button{"Don’t Move", Role::cancel, Action(KeepInPlaceButtonTapped{})}}};
}

ExplorerAlert ExplorerAlert::comparedWithAnotherFolder(const URL& folder, const URL& map, const HomeFolder& home) {
    // Whole paths are shown, not last components: two folders that are both called Photos would
    // otherwise read the same in this message.
    return ExplorerAlert{"Couldn’t Compare Scans",
                         "The saved scan is of “" + decodeUTF8Replacing(home.abbreviating(folder.path())) +
                             "”, and the map shows “" + decodeUTF8Replacing(home.abbreviating(map.path())) +
                             "”. Choose a scan of the same folder.",
                         {Button{"OK", Role::cancel, std::nullopt}}};
}

// Three outcomes. A protected folder with canGrantFullDiskAccess gets the set-up button and the
// error's description. A protected folder without it gets no such button but a message that points
// to choosing the folder. Any other error gets its description and the two common buttons.
ExplorerAlert ExplorerAlert::scanFailed(const AnyError& error, bool canGrantFullDiskAccess) {
    std::optional<URL> protectedFolder;
    // The pointer is null when the error is of another type, so it is tested before kind is read.
    // The URL is taken for this one kind only.
    if (const auto* scanError = error.as<ScanError>(); scanError && scanError->kind == ScanError::Case::protectedByMacOS)
        protectedFolder = scanError->url;
    ExplorerAlert alert{"Couldn’t Scan Folder", std::nullopt, {}};
    // Added first, so it leads the list. The action holds its own copy of the folder.
    if (protectedFolder && canGrantFullDiskAccess)
        alert.buttons.push_back(Button{"Set Up Full Disk Access…", std::nullopt,
                                       Action(SetUpFullDiskAccessButtonTapped{*protectedFolder})});
    alert.buttons.push_back(Button{"Scan Another Folder…", std::nullopt, Action(ChooseAnotherFolderButtonTapped{})});
    alert.buttons.push_back(Button{"Cancel", Role::cancel, std::nullopt});
    // The message quotes the label of the “Scan Another Folder…” button added above, so the two
    // must be changed together.
    if (protectedFolder && !canGrantFullDiskAccess)
        alert.message = "Ormivale doesn’t have access to “" + decodeUTF8Replacing(protectedFolder->lastPathComponent()) +
                        "”. Choose it with Scan Another Folder… so Ormivale can read it.";
    else
        alert.message = error.description();
    return alert;
}

// The confirm action carries the URL and identity captured now, not the node. An identity of none
// is passed on as it is.
ExplorerAlert ExplorerAlert::confirmMoveToTrash(const FileNode& node, const std::optional<SpaceBack>& spaceBack,
                                                std::optional<TrashIdentity> identity) {
    std::string message = node.isDirectory()
                              ? "Everything in this folder moves to the Trash, including files the map doesn’t show: "
                                "items too small to draw, folders Ormivale couldn’t read, and anything added since "
                                "the scan."
                              : "You can put it back from the Trash.";
    // The space estimate is added only when the caller has one; the leading space keeps it a
    // separate sentence after the text above.
    if (spaceBack) message += " " + trashSummary(*spaceBack, node.size());
    // The last field fills titleName, which has to match the name as quotedInSentence writes it in
    // the title. If the limit or the clean-up of names changes in one, the other must follow.
    return ExplorerAlert{"Move " + quotedInSentence(node.name()) + " to the Trash?",
                         std::move(message),
                         {Button{"Move to Trash", Role::destructive, Action(MoveToTrashConfirmed{node.url(), identity})},
                          Button{"Cancel", Role::cancel, std::nullopt}},
                         displayName(boundedForMessage(node.name(), sentenceNameLimit))};
}

} // namespace ormivale
