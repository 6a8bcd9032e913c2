/*
 * Builds from the explorer's state what assistive technology is told about the map: its label and
 * value, the actions it offers and its list of children. The children are the listed items, then
 * the locked item if it is not among them, the available space and the summary of the rest. Each
 * carries an identity by which its accessible object finds it again after the model is rebuilt,
 * and only items carry a path, which makes them focusable and gives them actions. A separate
 * function decides when the accessibility cursor should move along with the current item.
 */
#include "AppFeature/Map/MapAccessibilityModel.hpp"

#include "AppFeature/Text/DisplayText.hpp"
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

#include <algorithm>

namespace ormivale {

namespace {

QString qText(const std::string& text) { return QString::fromStdString(text); }
// A view need not end in a null character, so its length is passed along.
QString qText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// A file path starts with a slash, so these never stand for an item.
constexpr const char* availableSpaceIdentity = "available space";
constexpr const char* otherItemsIdentity = "other items";

// Uses the file's path and not its index path, so the identity stays with the file if its position
// changes. Empty when there is no root or no node at `path`.
std::string itemIdentity(const Explorer::State& state, const IndexPath& path) {
    const auto node = state.root ? state.root->nodeAt(path) : std::nullopt;
    return node ? node->url().path() : std::string();
}

// Reads as name, size, kind, change and "locked", joined by commas, with the last two only where
// they apply. The search status follows as a sentence of its own, also after "Nothing selected",
// which stands too when the selection leads to no node.
QString selectionValue(const Explorer::State& state, const TextLocale& locale) {
    QString value = QStringLiteral("Nothing selected");
    const auto selection = state.selection();
    if (selection && state.root) {
        if (const auto node = state.root->nodeAt(*selection)) {
            value = displayText(node->nameBytes()) + QStringLiteral(", ") +
                    qText(FileSizeFormatStyle{false, locale.locale}.format(node->size())) + QStringLiteral(", ") +
                    qText(kindDescription(*node));
            if (const auto change = state.changeDescription(*node, locale)) value += QStringLiteral(", ") + qText(*change);
            if (state.isSelectionLocked) value += QStringLiteral(", locked");
        }
    }
    if (const auto status = state.searchStatus(locale)) value += QStringLiteral(". ") + qText(*status);
    return value;
}

} // namespace

MapAccessibilityModel mapAccessibilityModel(const Explorer::State& state, const TextLocale& locale) {
    MapAccessibilityModel model;
    // A whole disk goes by its volume's name, as the title and the path bar call it.
    model.label = QStringLiteral("Map of ") + displayText(state.zoomedName());
    model.value = selectionValue(state, locale);

    // The name tells what the toggle will do now, while the action sent is the same. The map looks
    // up an action by its name and runs the first match, so the names in this list must differ.
    model.actions.push_back({state.isSelectionLocked ? QStringLiteral("Unlock Selection") : QStringLiteral("Lock Selection"),
                             Explorer::SelectionLockToggled{}});
    const auto available = state.availableCommands();
    // Goes through the full list and not the available set, so the commands keep their relative
    // order whichever of them can run.
    for (const Explorer::Command command : Explorer::allCommands)
        if (available.contains(command)) model.actions.push_back({qText(title(command)), Explorer::CommandInvoked{command}});

    const FileSizeFormatStyle sizeStyle{false, locale.locale};
    const AccessibleMapItems accessible = state.accessibleItems(locale);
    const double count = double(accessible.items.size());
    for (size_t i = 0; i < accessible.items.size(); ++i) {
        const MapItem& item = accessible.items[i];
        const Rect& frame = item.frame;
        // The last number falls with the position: three items get 3, 2 and 1. The lowest is 1, so
        // the 0.75, 0.5 and 0 given below keep the other children after the items.
        model.children.push_back({displayText(item.name), displayText(qText(item.value)),
                                  item.zoomsIn ? QStringLiteral("Zooms in") : QStringLiteral("Opens Preview"),
                                  QRectF(frame.minX(), frame.minY(), frame.width(), frame.height()), item.path,
                                  itemIdentity(state, item.path), count - double(i)});
    }
    // The locked item is always a child, also where it lies deeper than the zoomed folder's
    // children or among the items left out: the keys that move the lock move the accessibility
    // focus onto it, and only a child can take that focus.
    if (const auto locked = state.isSelectionLocked ? state.selection() : std::nullopt;
        locked && state.root && locked->size() > state.zoomPath.size() &&
        std::equal(state.zoomPath.begin(), state.zoomPath.end(), locked->begin()) &&
        std::none_of(model.children.begin(), model.children.end(),
                     [&](const MapAccessibilityModel::Element& element) { return element.path == locked; })) {
        // Only an item below the zoomed folder gets here: with the zoom at {2}, a lock on {2, 0,
        // 5} passes, but {2} and {3, 1} do not. The length is tested before the comparison, which
        // would otherwise read past the end of a shorter path.
        if (const auto node = state.root->nodeAt(*locked)) {
            QString value = qText(sizeStyle.format(node->size())) + QStringLiteral(", ") + qText(kindDescription(*node));
            if (const auto change = state.changeDescription(*node, locale)) value += QStringLiteral(", ") + qText(*change);
            const auto frames = state.frames(*locked);
            const Rect frame = frames.empty() ? Rect() : frames.back();
            model.children.push_back({displayText(node->nameBytes()), displayText(value),
                                      node->children().empty() ? QStringLiteral("Opens Preview") : QStringLiteral("Zooms in"),
                                      QRectF(frame.minX(), frame.minY(), frame.width(), frame.height()), *locked,
                                      node->url().path(), 0.75});
        }
    }
    if (state.geometry) {
        if (const auto& frame = (*state.geometry)->freeSpaceFrame()) {
            // The free space frame is in the geometry's own units, so both its origin and its size
            // are scaled: at a width scale of 2, a left edge of 10 and a width of 30 become 20 and
            // 60.
            const Size scale = state.geometryScale();
            model.children.push_back({QStringLiteral("Available space"), qText(sizeStyle.format((*state.geometry)->freeSpace())),
                                      QString(),
                                      QRectF(frame->minX() * scale.width, frame->minY() * scale.height,
                                             frame->width() * scale.width, frame->height() * scale.height),
                                      std::nullopt, availableSpaceIdentity, 0.5});
        }
    }
    if (const auto& others = accessible.others) {
        const QString label = others->count == 1 ? QStringLiteral("1 other item")
                                                 : qText(locale.integer(others->count)) + QStringLiteral(" other items");
        // The summary has no place on the map, so its frame is only nominal; finding a child by
        // point passes over it, as it has no path. Its identity stays the same while the count in
        // its label changes.
        model.children.push_back({label, qText(sizeStyle.format(others->size)),
                                  QStringLiteral("Find them in Largest Files or with Search"), QRectF(0, 0, 1, 1),
                                  std::nullopt, otherItemsIdentity, 0});
    }
    return model;
}

// Gives the path the cursor should move to, or none to leave it alone. It moves only if it is
// already on an item and the current one is another direct child of the zoomed folder: with the
// zoom at {2}, {2, 4} is followed but {2, 4, 1} is not.
std::optional<IndexPath> accessibilityCursorFollowing(const Explorer::State& state,
                                                      const std::optional<IndexPath>& focusedItem) {
    const auto& path = state.itemPath;
    // The test for an empty path must come before the comparison below, which steps back from the
    // path's end.
    if (!focusedItem || !path || *path == *focusedItem || path->empty()) return std::nullopt;
    if (!std::equal(state.zoomPath.begin(), state.zoomPath.end(), path->begin(), path->end() - 1) ||
        path->size() != state.zoomPath.size() + 1)
        return std::nullopt;
    return path;
}

} // namespace ormivale
