#pragma once

#include "AppFeature/Explorer/ExplorerState.hpp"

#include <QString>

#include <optional>
#include <vector>

namespace ormivale {

// The path bar: the folders from the scanned root down to the zoomed folder, the last one
// current, every one before it a button that zooms out to it.
struct PathBarModel {
    struct Segment {
        int depth = 0;        // the folder's position from the root; what clicking it sends
        QString name;         // plain text for a label, controls and direction marks neutralised
        QString buttonText;   // the same with "&" doubled, for a button
        QString toolTip;      // rich text with the name escaped; empty for the current folder
        QString iconName;     // a freedesktop icon name, the root only
        bool isCurrent = false;
        bool operator==(const Segment&) const = default;
    };

    std::vector<Segment> segments; // empty without a tree
    static inline const QString accessibleName = QStringLiteral("Path");
    // The most characters of a name a segment's tooltip shows.
    static constexpr size_t toolTipNameLimit = 60;
    // The widest a segment's name is drawn, in widths of "n": a longer name is shown
    // shortened in the middle, so one long name cannot push the rest of the path out of the bar.
    static constexpr int segmentWidthInCharacters = 40;

    bool operator==(const PathBarModel&) const = default;
};

PathBarModel pathBarModel(const Explorer::State& state);

// The icon that stands for what was scanned: a disk for a whole-disk scan (network, removable
// or built-in), else a folder, or a document when the root is a single file.
QString rootIconName(const Explorer::State& state);

// The icon of a mounted volume: a network server, a removable disk or a built-in one.
QString volumeIconName(const Volume& volume);

} // namespace ormivale
