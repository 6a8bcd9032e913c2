/*
 * Runs the panel's feature as a reducer. Opening it sets the status to reading and starts an
 * effect that asks the client about the volume; the answer comes back as a second action, and
 * State::read turns it into one of the two finished statuses. The two button actions leave the
 * state alone and go out again as delegate actions.
 */
#include "AppFeature/DiskSpace/HiddenSpaceDetail.hpp"

#include <algorithm>

namespace ormivale {

void HiddenSpaceDetail::State::read(const std::optional<HiddenSpace>& hiddenSpace, const URL& home,
                                    const HiddenSpaceBreakdown::Context& context) {
    if (hiddenSpace && hiddenSpace->usedSize) {
        // The system measured the space the parts belong to (a ZFS pool) apart from the volume's
        // capacities, which count one dataset: the headline and the rows both come from it.
        const int64_t used = std::max<int64_t>(0, *hiddenSpace->usedSize);
        int64_t poolUnmapped = 0;
        // An overflowing difference counts as 0, and so does a negative one: 500 used against 620
        // in the map gives 0, against 380 it gives 120. The result has to be stored before the
        // breakdown is built from it.
        if (__builtin_sub_overflow(used, root.size(), &poolUnmapped)) poolUnmapped = 0;
        unmapped = std::max<int64_t>(0, poolUnmapped);
        status = Read{HiddenSpaceBreakdown(unmapped, *hiddenSpace, root.unreadableFolderCount(), root, home, context)};
        return;
    }
    // Here `unmapped` keeps the figure the panel was opened with. Both capacities must be known,
    // otherwise even an answer ends as Unexplained.
    if (hiddenSpace && volume.totalCapacity && volume.availableCapacity) {
        status = Read{HiddenSpaceBreakdown(unmapped, *hiddenSpace, root.unreadableFolderCount(), root, home, context)};
        return;
    }
    status = Unexplained{HiddenSpaceBreakdown::foldersInMap(root, home, context)};
}

HiddenSpaceDetail HiddenSpaceDetail::liveValue() {
    return HiddenSpaceDetail{HiddenSpaceClient::live(), [] { return HomeFolder::current(); }, PrivacySettings::liveValue()};
}

HiddenSpaceDetail HiddenSpaceDetail::testValue() {
    return HiddenSpaceDetail{HiddenSpaceClient::testValue(), [] { return HomeFolder::testValue(); },
                             PrivacySettings::testValue()};
}

Effect<HiddenSpaceDetail::Action> HiddenSpaceDetail::reduce(State& state, const Action& action) const {
    if (std::holds_alternative<Opened>(action)) {
        state.status = State::Reading{};
        // The closure holds its own client and volume URL, so it needs nothing from `state` once
        // reduce has returned.
        return Effect<Action>::run([client = hiddenSpaceClient, volume = state.volume.url](Send<Action> send) {
                   auto answer = client.read(volume);
                   send(HiddenSpaceResponse{std::move(answer)});
               })
            .cancellable(CancelID::read, true);
    }
    if (const auto* response = std::get_if<HiddenSpaceResponse>(&action)) {
        // The permission is looked up when the answer arrives, so a grant made during the reading
        // already counts.
        const HiddenSpaceBreakdown::Context context{
            privacySettings.canGrantFullDiskAccess() && !privacySettings.hasFullDiskAccess(), {}};
        state.read(response->hiddenSpace, homeFolder().url(), context);
        return Effect<Action>::none();
    }
    if (const auto* tapped = std::get_if<ShowInMapButtonTapped>(&action))
        return Effect<Action>::send(Delegate{ShowInMap{tapped->url}});
    if (std::holds_alternative<FullDiskAccessButtonTapped>(action))
        return Effect<Action>::send(Delegate{SetUpFullDiskAccess{}});
    return Effect<Action>::none(); // a delegate action is the explorer's
}

} // namespace ormivale
