#pragma once

#include "Architecture/Testing/FieldPrinter.hpp"
#include "OrmivaleCore/DiskSpace/SpaceBack.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <cstdint>

namespace ormivale {

// The item whose deletion is measured: where it is, the size the map shows for it and how many
// items it holds. Progress and results carry it, so a late answer can be matched to its item.
struct SpaceBackSubject {
    URL url;
    int64_t size = 0;
    int64_t itemCount = 0;
    bool operator==(const SpaceBackSubject&) const = default;
    void describe(FieldPrinter& p) const {
        p.field("url", url.displayPath()).field("size", size).field("itemCount", itemCount);
    }
};

// A running measurement: its subject and the items read so far.
struct SpaceBackProgress {
    SpaceBackSubject subject;
    int64_t read = 0;
    bool operator==(const SpaceBackProgress&) const = default;
    void describe(FieldPrinter& p) const { p.field("subject", subject).field("read", read); }
};

// A finished measurement of a subject.
struct MeasuredSpaceBack {
    SpaceBackSubject subject;
    SpaceBack spaceBack;
    bool operator==(const MeasuredSpaceBack&) const = default;
    void describe(FieldPrinter& p) const { p.field("subject", subject); }
};

} // namespace ormivale
