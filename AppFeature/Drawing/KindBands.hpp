#pragma once

#include "OrmivaleCore/FileKinds/FileKind.hpp"

#include <QRectF>

#include <array>
#include <cstdint>
#include <vector>

namespace ormivale {

// Bytes per kind of file, indexed by the kind's raw value.
using KindBytes = std::array<int64_t, fileKindCount>;

// A folder drawn as one cell shows what it holds as bands, one per kind, along its longer side.
struct KindBand {
    FileKind kind;
    QRectF rect;

    bool operator==(const KindBand&) const = default;

    // Largest kind first (ties by raw value); kinds under one unit long give their room to the rest,
    // and the bands cover the rectangle without gaps. None when the folder holds no bytes.
    static std::vector<KindBand> bands(const KindBytes& bytes, const QRectF& rect);
};

} // namespace ormivale
