/*
 * Divides a rectangle among file kinds in proportion to their bytes. Kinds too thin to show are
 * dropped first, then the rest are sorted and laid end to end.
 */
#include "AppFeature/Drawing/KindBands.hpp"

#include <algorithm>

namespace ormivale {

std::vector<KindBand> KindBand::bands(const KindBytes& bytes, const QRectF& rect) {
    const bool alongWidth = rect.width() >= rect.height();
    const double length = alongWidth ? rect.width() : rect.height();
    int64_t sum = 0;
    for (const int64_t count : bytes) sum += count;
    if (sum <= 0) return {};

    std::vector<FileKind> kept;
    int64_t keptSum = 0;
    for (const FileKind kind : allFileKinds) {
        const int64_t count = bytes[rawValue(kind)];
        // With a sum of 1000 and a length of 100, a kind needs at least 10 bytes to stay.
        if (double(count) / double(sum) * length >= 1) {
            kept.push_back(kind);
            keptSum += count;
        }
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [&](FileKind left, FileKind right) { return bytes[rawValue(left)] > bytes[rawValue(right)]; });

    std::vector<KindBand> result;
    result.reserve(kept.size());
    double start = 0;
    for (const FileKind kind : kept) {
        // Dividing by keptSum instead of sum closes the gaps: for 600, 395 and 5 bytes over 100
        // units, the 5 are dropped and the others get about 60.3 and 39.7.
        const double end = start + double(bytes[rawValue(kind)]) / double(keptSum) * length;
        result.push_back({kind, alongWidth ? QRectF(rect.left() + start, rect.top(), end - start, rect.height())
                                           : QRectF(rect.left(), rect.top() + start, rect.width(), end - start)});
        start = end;
    }
    return result;
}

} // namespace ormivale
