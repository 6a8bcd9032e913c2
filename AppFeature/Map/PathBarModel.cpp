/*
 * Turns the explorer state into plain values for the breadcrumb. pathBarModel walks the zoomed
 * folders from the root down and makes one segment for each, and the root's segment gets its icon
 * through rootIconName, which picks a volume, file or folder icon. Nothing is kept between calls.
 */
#include "AppFeature/Map/PathBarModel.hpp"

#include "AppFeature/Text/DisplayText.hpp"
#include "OrmivaleCore/Text/DisplayName.hpp"

namespace ormivale {

QString volumeIconName(const Volume& volume) {
    // Locality is tested first, so a network volume that is also ejectable still gets the server
    // icon.
    if (!volume.isLocal) return QStringLiteral("network-server");
    if (volume.isEjectable) return QStringLiteral("drive-removable-media");
    return QStringLiteral("drive-harddisk");
}

QString rootIconName(const Explorer::State& state) {
    if (state.wholeDiskScanSize()) {
        // A whole-disk scan without a volume falls through to the cases below.
        if (const auto volume = state.scannedVolume()) return volumeIconName(*volume);
    }
    if (state.root && !state.root->isDirectory()) return QStringLiteral("text-x-generic");
    return QStringLiteral("folder");
}

PathBarModel pathBarModel(const Explorer::State& state) {
    PathBarModel model;
    const std::vector<FileNode> folders = state.zoomedFolders();
    model.segments.reserve(folders.size());
    for (size_t position = 0; position < folders.size(); ++position) {
        const FileNode& folder = folders[position];
        // Keeps the root's name alive for the whole iteration, since `name` only views it.
        const std::string rootName = position == 0 ? state.rootName() : std::string();
        const std::string_view name = position == 0 ? std::string_view(rootName) : folder.nameBytes();
        PathBarModel::Segment segment;
        segment.depth = static_cast<int>(position);
        segment.name = displayText(name);
        segment.buttonText = actionText(name);
        // With three folders, positions 0 and 1 are buttons and 2 is current.
        segment.isCurrent = position + 1 == folders.size();
        // A name of 255 characters would make a tooltip wider than the window: it shows the
        // name's start and end.
        if (!segment.isCurrent)
            segment.toolTip = QStringLiteral("<qt>Zoom out to %1</qt>")
                                  .arg(displayText(boundedForMessage(name, PathBarModel::toolTipNameLimit))
                                           .toHtmlEscaped());
        if (position == 0) segment.iconName = rootIconName(state);
        model.segments.push_back(std::move(segment));
    }
    return model;
}

} // namespace ormivale
