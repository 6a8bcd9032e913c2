/*
 * Turns a raw list of on-screen windows into the geometry of a recorded picture. windows() filters
 * and orders the records, frame() folds the resulting bounds into one rectangle, and canvas()
 * compares the rectangles of a whole recording once they are all known. Nothing is kept between
 * the calls, so each result depends on its arguments alone.
 */
#include "AppFeature/Demo/DemoCapture.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace ormivale {
namespace {

// A null rectangle is the neutral element, so a fold can start from Rect::null() without pulling
// the result towards the origin.
Rect unionOf(const Rect& a, const Rect& b) {
    if (a.isNull()) return b.standardized();
    if (b.isNull()) return a.standardized();
    const double minX = std::min(a.minX(), b.minX());
    const double minY = std::min(a.minY(), b.minY());
    return Rect(minX, minY, std::max(a.maxX(), b.maxX()) - minX, std::max(a.maxY(), b.maxY()) - minY);
}

Rect offset(const Rect& rect, double dx, double dy) {
    const Rect r = rect.standardized();
    return Rect(r.minX() + dx, r.minY() + dy, r.width(), r.height());
}

std::optional<DemoCapture::Window> readRecord(const DemoCapture::WindowRecord& record, int64_t owner) {
    // The range test comes before the comparison, so a process number beyond 32 bits never
    // matches, even if owner holds the same value.
    if (!record.ownerProcess || *record.ownerProcess < std::numeric_limits<int32_t>::min() ||
        *record.ownerProcess > std::numeric_limits<int32_t>::max() || *record.ownerProcess != owner)
        return std::nullopt;
    if (!record.number || !record.bounds) return std::nullopt;
    const double width = std::fabs(record.bounds->size.width);
    const double height = std::fabs(record.bounds->size.height);
    // Hairline windows (and sizes that are no number) are no part of a picture.
    if (!(width > 1) || !(height > 1)) return std::nullopt;
    if (DemoCapture::menuBarLevels().contains(record.level.value_or(DemoCapture::normalLevel))) return std::nullopt;
    return DemoCapture::Window{*record.number, *record.bounds};
}

} // namespace

const std::set<int64_t>& DemoCapture::menuBarLevels() {
    static const std::set<int64_t> levels{mainMenuLevel, statusLevel};
    return levels;
}

std::vector<DemoCapture::Window> DemoCapture::windows(const std::vector<WindowRecord>& records, int64_t owner,
                                                      int64_t main) {
    std::vector<Window> candidates;
    for (const WindowRecord& record : records)
        if (auto window = readRecord(record, owner)) candidates.push_back(*window);

    const auto mainWindow = std::find_if(candidates.begin(), candidates.end(),
                                         [&](const Window& window) { return window.number == main; });
    if (mainWindow == candidates.end()) return {};
    std::vector<Window> result{*mainWindow};
    // A reverse iterator made from mainWindow starts at the element just before it and moves
    // towards the front of the list. With A, B, main, C, where A and B overlap main, the result is
    // main, B, A; C lies behind and is not visited.
    for (auto front = std::make_reverse_iterator(mainWindow); front != candidates.rend(); ++front)
        if (front->bounds.intersects(mainWindow->bounds)) result.push_back(*front);
    return result;
}

Rect DemoCapture::frame(const std::vector<Window>& windows) {
    Rect covered = Rect::null();
    for (const Window& window : windows) covered = unionOf(covered, window.bounds);
    return covered;
}

std::optional<DemoCapture::Canvas> DemoCapture::canvas(const std::vector<Area>& areas) {
    std::vector<Rect> relative;
    for (const Area& pair : areas) relative.push_back(offset(pair.area, -pair.main.minX(), -pair.main.minY()));
    if (relative.empty()) return std::nullopt;
    if (std::all_of(relative.begin(), relative.end(), [&](const Rect& r) { return r == relative.front(); }))
        return std::nullopt;
    // Relative areas (0, 0, 800, 600) and (-50, 0, 850, 600) are covered by x from -50 to 800, so
    // the canvas is 850 by 600 with origins (50, 0) and (0, 0). The main window's corner then
    // lands at x 50 in both.
    Rect covered = Rect::null();
    for (const Rect& r : relative) covered = unionOf(covered, r);
    Canvas canvas{Size{covered.width(), covered.height()}, {}};
    for (const Rect& r : relative) canvas.origins.push_back(Point{r.minX() - covered.minX(), r.minY() - covered.minY()});
    return canvas;
}

} // namespace ormivale
