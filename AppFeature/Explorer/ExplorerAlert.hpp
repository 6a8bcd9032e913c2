#pragma once

#include "AppFeature/Explorer/AnyError.hpp"
#include "AppFeature/Services/OpenError.hpp"
#include "Architecture/Testing/FieldPrinter.hpp"
#include "OrmivaleCore/AppLocation/AppMisplacement.hpp"
#include "OrmivaleCore/DiskSpace/SpaceBack.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Home/HomeFolder.hpp"
#include "OrmivaleCore/Trash/Trash.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ormivale {

// An alert the explorer window shows: a title, an optional message and its buttons in order,
// each with a role and the action it sends. Everything is copied in when it is built, so an
// alert stays valid when the tree changes beneath it.
struct ExplorerAlert {
    // --- What the buttons send ---
    struct MoveToTrashConfirmed {
        URL url;
        // The item on disk as it was when the person was asked; none when it was not read.
        std::optional<TrashIdentity> identity;
        bool operator==(const MoveToTrashConfirmed&) const = default;
    };
    struct SetUpFullDiskAccessButtonTapped {
        URL folder;
        bool operator==(const SetUpFullDiskAccessButtonTapped&) const = default;
    };
    struct ChooseAnotherFolderButtonTapped {
        bool operator==(const ChooseAnotherFolderButtonTapped&) const = default;
    };
    struct KeepInPlaceButtonTapped {
        bool operator==(const KeepInPlaceButtonTapped&) const = default;
    };
    struct MoveToApplicationsButtonTapped {
        bool operator==(const MoveToApplicationsButtonTapped&) const = default;
    };
    using Action = std::variant<MoveToTrashConfirmed, SetUpFullDiskAccessButtonTapped, ChooseAnotherFolderButtonTapped,
                                KeepInPlaceButtonTapped, MoveToApplicationsButtonTapped>;

    enum class Role { cancel, destructive };

    struct Button {
        std::string label;
        std::optional<Role> role;
        std::optional<Action> action; // none: the button only closes the alert
        bool operator==(const Button&) const = default;
        void describe(FieldPrinter& p) const { p.field("label", label).field("role", role).field("action", action); }
    };

    std::string title;
    std::optional<std::string> message;
    std::vector<Button> buttons;
    // The item's name as the title quotes it, which the sheet shows set apart from the title's
    // own words; empty when the title names nothing.
    std::string titleName = {};

    // --- Failures: the title, one "OK" and the error's description ---
    static ExplorerAlert clearKeptScansFailed(const AnyError& error);
    static ExplorerAlert moveToTrashFailed(const AnyError& error);
    static ExplorerAlert moveToApplicationsFailed(const AnyError& error);
    static ExplorerAlert openScanFailed(const AnyError& error);
    static ExplorerAlert comparisonFailed(const AnyError& error);
    static ExplorerAlert saveScanFailed(const AnyError& error);
    static ExplorerAlert savePortraitFailed(const AnyError& error);
    static ExplorerAlert openFailed(const OpenError& error);

    // --- The others ---
    static ExplorerAlert offerMoveToApplications(AppMisplacement misplacement);
    // The saved scan is of `folder`, the map shows `map`; paths are abbreviated against `home`.
    static ExplorerAlert comparedWithAnotherFolder(const URL& folder, const URL& map,
                                                   const HomeFolder& home = HomeFolder::current());
    static ExplorerAlert scanFailed(const AnyError& error, bool canGrantFullDiskAccess);
    static ExplorerAlert confirmMoveToTrash(const FileNode& node, const std::optional<SpaceBack>& spaceBack,
                                            std::optional<TrashIdentity> identity = std::nullopt);

    bool operator==(const ExplorerAlert&) const = default;
    void describe(FieldPrinter& p) const {
        p.field("title", title).field("message", message).field("buttons", buttons).field("titleName", titleName);
    }

private:
    static ExplorerAlert failure(std::string title, const AnyError& error);
};

} // namespace ormivale
