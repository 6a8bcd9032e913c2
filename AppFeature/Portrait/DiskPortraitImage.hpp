#pragma once

#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Portrait/DiskPortrait.hpp"
#include "AppFeature/Portrait/PortraitSubject.hpp"
#include "Architecture/Testing/FieldPrinter.hpp"

namespace ormivale {

// One portrait to draw or export: what it shows, its shape, the appearance it is drawn in and
// whether its kind list marks the changes since the subject's earlier scan.
struct DiskPortraitImage {
    PortraitSubject subject;
    DiskPortrait::Format format = DiskPortrait::Format::wide;
    Appearance appearance = Appearance::light;
    bool showsChanges = false;

    // The file name offered when the image is saved.
    static constexpr const char* suggestedFileName = "Disk Portrait.png";

    bool operator==(const DiskPortraitImage&) const = default;
    void describe(FieldPrinter& p) const {
        p.field("subject", subject).field("format", format).field("appearance", appearance);
        p.field("showsChanges", showsChanges);
    }
};

} // namespace ormivale
