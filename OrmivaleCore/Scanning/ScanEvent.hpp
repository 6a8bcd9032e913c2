#pragma once

#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Scanning/ScanProgress.hpp"

#include <optional>
#include <utility>
#include <variant>

namespace ormivale {

// What a scan's stream yields, in this order: any number of progress values, the finished
// tree's root, then, when reading file contents changed some kinds, the same root in the tree
// with those kinds.
struct ScanEvent {
    struct Finished {
        FileNode root;
        bool operator==(const Finished&) const = default;
    };
    struct ContentKindsRead {
        FileNode root;
        bool operator==(const ContentKindsRead&) const = default;
    };

    std::variant<ScanProgress, Finished, ContentKindsRead> value;

    static ScanEvent progressed(ScanProgress progress) { return ScanEvent{std::move(progress)}; }
    static ScanEvent finished(FileNode root) { return ScanEvent{Finished{std::move(root)}}; }
    static ScanEvent contentKindsRead(FileNode root) { return ScanEvent{ContentKindsRead{std::move(root)}}; }

    const ScanProgress* progress() const { return std::get_if<ScanProgress>(&value); }
    bool isProgress() const { return std::holds_alternative<ScanProgress>(value); }
    bool isFinished() const { return std::holds_alternative<Finished>(value); }
    bool isContentKindsRead() const { return std::holds_alternative<ContentKindsRead>(value); }
    // The root of `finished` or `contentKindsRead`.
    std::optional<FileNode> root() const {
        if (const auto* f = std::get_if<Finished>(&value)) return f->root;
        if (const auto* c = std::get_if<ContentKindsRead>(&value)) return c->root;
        return std::nullopt;
    }

    bool operator==(const ScanEvent&) const = default;
};

} // namespace ormivale
