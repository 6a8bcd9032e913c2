#pragma once

#include "AppFeature/Explorer/Explorer.hpp"

#include <string_view>

namespace ormivale {

// What the alert buttons do, and the features presented over the window one at a time: the
// hidden-space panel, the list of folders the scan could not read and the disk portrait, with
// the portrait's copy and save. Two failures end here as alerts: saving the portrait and
// opening an item.
//
// The frame hands an alert's button to the branch of the action the button sends, so each
// button is a branch of its own below (the Trash confirmation lives with the Trash).

inline constexpr std::string_view portraitSuggestedName = "Disk Portrait.png";

Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&,
                                      const ExplorerAlert::SetUpFullDiskAccessButtonTapped&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&,
                                      const ExplorerAlert::ChooseAnotherFolderButtonTapped&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const ExplorerAlert::KeepInPlaceButtonTapped&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&,
                                      const ExplorerAlert::MoveToApplicationsButtonTapped&);

Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::HiddenSpaceButtonTapped&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::Destination&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::UnreadableFoldersButtonTapped&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&,
                                      const Explorer::UnreadableFoldersPresentationChanged&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::PortraitMenuItemChosen&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::PortraitPresentationChanged&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::PortraitCopyImageButtonTapped&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::PortraitSaveImageButtonTapped&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::PortraitSaveFailed&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::OpenFailed&);

} // namespace ormivale
