#include "OrmivaleCore/Volumes/MountChanges.hpp"

namespace ormivale {

AsyncStream<VolumeClient::Signal> MountChanges::watching(const std::string&) {
    return AsyncStream<VolumeClient::Signal>::finished();
}

VolumeClient VolumeClient::liveValue() { return reading([] { return MountChanges::watching(); }); }

} // namespace ormivale
