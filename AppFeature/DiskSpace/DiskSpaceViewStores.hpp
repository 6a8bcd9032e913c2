#pragma once

#include "AppFeature/DiskSpace/FullDiskAccessGuide.hpp"
#include "AppFeature/DiskSpace/HiddenSpaceDetail.hpp"
#include "Architecture/Store/ChildViewStore.hpp"

namespace ormivale {

// Named types, so a view's header can declare them without the features' headers. The window
// that presents the features makes them from its own store.
struct HiddenSpaceViewStore : ChildViewStore<HiddenSpaceDetail::State, HiddenSpaceDetail::Action> {};
struct FullDiskAccessGuideViewStore : ChildViewStore<FullDiskAccessGuide::State, FullDiskAccessGuide::Action> {};

} // namespace ormivale
