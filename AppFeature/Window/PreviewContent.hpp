#pragma once

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

namespace ormivale {

// What the preview shows of an item. It never runs the file or hands it to another program:
// an image is decoded under a memory limit, a text file shows its first 64 KiB as plain text,
// anything else its facts.
struct PreviewContent {
    enum class Kind { image, text, facts };
    Kind kind = Kind::facts;
    QString title;
    QString text;                // the text, or the facts, one per line
    std::optional<QString> note; // why the preview is partial or missing
    // Of a file, as the disk tells: how many hard links it has and the bytes allocated to it,
    // which those links share.
    std::uint64_t linkCount = 1;
    std::int64_t allocatedSize = 0;

    static constexpr qint64 textLimit = 64 * 1024;
    static constexpr int imageAllocationLimitMB = 256;
};

// Reads what the preview can show of `url`; the image itself is returned through `image`,
// decoded at a size that fits the preview.
PreviewContent previewContent(const URL& url, QImage* image);

// The facts name the item's kind as the rest of the window does ("Audio", "Mostly code") instead
// of what the disk alone tells ("File").
void nameKind(PreviewContent& content, const QString& kind);

// The facts give the size the map counts, as the status bar and the list do: a file with hard
// links counts there with its share of the allocation, which the facts then say.
void nameSize(PreviewContent& content, std::int64_t mapSize);

// The kind the map gives the previewed item; none when nothing is previewed or the map does not
// hold it.
std::optional<QString> previewedKind(const Explorer::State& state);
// The size the map counts for the previewed item; none when nothing is previewed or the map does
// not hold it.
std::optional<std::int64_t> previewedSize(const Explorer::State& state);

// Sets the largest allocation an image decode may make (process-wide); called once at start,
// before any preview is read.
void limitImageDecoding();

} // namespace ormivale
