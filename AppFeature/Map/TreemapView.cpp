#include "AppFeature/Map/TreemapView.hpp"

#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "AppFeature/Map/MapAccessibilityModel.hpp"
#include "AppFeature/Map/MapCanvas.hpp"
#include "AppFeature/Map/ScrollWheelFocus.hpp"
#include "AppFeature/Map/ZoomAnimation.hpp"

#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Map/MapAccessibility.hpp"
#include "AppFeature/Map/MapContextMenu.hpp"
#include "AppFeature/Map/MapContextMenuModel.hpp"
#include "AppFeature/Map/SelectionOverlay.hpp"
#include "AppFeature/Map/TreemapInput.hpp"
#include "AppFeature/Text/AccessibleWidgets.hpp"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include <utility>

namespace ormivale {

namespace {

Point mapPoint(QPointF position) { return Point{position.x(), position.y()}; }

QTransform qTransform(const MapZoom::Transform& t) { return QTransform(t.a, t.b, t.c, t.d, t.tx, t.ty); }

} // namespace

struct TreemapView::Presentation {
    ExplorerViewStore store;
    Subscription observation;
    Clock clock = [] { return std::chrono::steady_clock::now(); };
    MapCanvas canvas;
    ZoomAnimation animation;
    std::optional<int64_t> zoomCount;
    QTimer frameTimer;
    ScrollWheelFocus wheel;
    std::optional<QSize> sentSize;
    bool isHovering = false;
    bool isUsingKeys = false;
    bool toldKeyboardFocus = false;
    bool reducesMotion = false;
    bool alwaysShowsFocusRing = false;
    QPointer<QMenu> contextMenu;
    std::optional<IndexPath> lastItemPath;
    std::optional<IndexPath> lastSelection;
    bool wasLocked = false;
    std::optional<IndexPath> accessibilityFocus;
    std::optional<MapAccessibilityModel> accessibilityModel;
};

TreemapView::TreemapView(ExplorerViewStore store, QWidget* parent)
    : QWidget(parent), d_(std::make_unique<Presentation>()) {
    d_->store = std::move(store);
    installMapAccessibility();
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // The map takes keyboard focus to receive its keys; it is no button to activate.
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    openContextMenuOnShiftF10(*this);
    d_->frameTimer.setInterval(16);
    connect(&d_->frameTimer, &QTimer::timeout, this, [this] {
        if (!d_->animation.isRunning(d_->clock())) d_->frameTimer.stop();
        update();
    });
    const auto& state = d_->store.state();
    d_->zoomCount = state.zoom ? std::optional<int64_t>(state.zoom->count) : std::nullopt;
    d_->lastItemPath = state.itemPath;
    d_->lastSelection = state.selection();
    d_->wasLocked = state.isSelectionLocked;
    d_->observation = d_->store.observe([this] { stateChanged(); });
}

TreemapView::~TreemapView() = default;

bool TreemapView::reducesMotion() const { return d_->reducesMotion; }
bool TreemapView::isUsingKeys() const { return d_->isUsingKeys; }

void TreemapView::setUsingKeys(bool isUsingKeys) { d_->isUsingKeys = isUsingKeys; }

void TreemapView::tellKeyboardFocus() {
    const bool focused = hasFocus();
    if (focused == d_->toldKeyboardFocus) return;
    d_->toldKeyboardFocus = focused;
    Q_EMIT keyboardFocusChanged(focused);
}

const MapCanvas& TreemapView::canvas() const { return d_->canvas; }
QMenu* TreemapView::contextMenu() const { return d_->contextMenu.data(); }
const ExplorerViewStore& TreemapView::store() const { return d_->store; }
const std::optional<IndexPath>& TreemapView::accessibilityFocus() const { return d_->accessibilityFocus; }

void TreemapView::setClock(Clock clock) { d_->clock = std::move(clock); }

void TreemapView::setReducesMotion(bool reducesMotion) {
    d_->reducesMotion = reducesMotion;
    update();
}

void TreemapView::setAlwaysShowsFocusRing(bool always) {
    d_->alwaysShowsFocusRing = always;
    update();
}

bool TreemapView::showsFocusRing() const {
    return TreemapInput::showsFocusRing(hasFocus(), isActiveWindow(), d_->isUsingKeys, d_->alwaysShowsFocusRing);
}

Rect TreemapView::zoomRect() const { return d_->reducesMotion ? MapZoom::inPlace : d_->animation.rect(d_->clock()); }

const MapAccessibilityModel& TreemapView::accessibilityModel() const {
    if (!d_->accessibilityModel) d_->accessibilityModel = mapAccessibilityModel(d_->store.state());
    return *d_->accessibilityModel;
}

void TreemapView::accessibilityFocusMoved(const IndexPath& path) {
    d_->accessibilityFocus = path;
    d_->store.send(Explorer::AccessibilityItemFocused{path});
}

// Told after every settled action: only presentation follows here, nothing is sent.
void TreemapView::stateChanged() {
    const Explorer::State& state = d_->store.state();
    const std::optional<int64_t> count = state.zoom ? std::optional<int64_t>(state.zoom->count) : std::nullopt;
    if (count != d_->zoomCount) {
        d_->zoomCount = count;
        d_->animation.restart(state.zoom, d_->clock());
        if (!d_->reducesMotion) d_->frameTimer.start();
    }
    // Once assistive technology has read the map it is told what changed, and only that, so
    // hovering does not make it read the map anew; a map nobody reads costs nothing here.
    const auto before = std::exchange(d_->accessibilityModel, std::nullopt);
    if (before && QAccessible::isActive()) mapAccessibilityChanged(this, *before);
    const auto selection = state.selection();
    const bool wasLocked = std::exchange(d_->wasLocked, state.isSelectionLocked);
    if (state.itemPath != d_->lastItemPath || selection != d_->lastSelection || wasLocked != state.isSelectionLocked) {
        d_->lastItemPath = state.itemPath;
        d_->lastSelection = selection;
        // While the map has the keyboard focus, whatever moves the lock (the arrows, Return, the
        // selection commands) moves the accessibility focus onto the locked item, as a list's
        // keys move its current row; a pointer that only hovers moves nothing a listener hears.
        // Unlocked, the focus is the map's own, so that the next lock is a move a listener hears.
        const auto follow = hasFocus() && state.isSelectionLocked && selection
                                ? selection
                                : accessibilityCursorFollowing(state, d_->accessibilityFocus);
        if (follow) {
            d_->accessibilityFocus = follow;
            mapAccessibilityFocusFollowed(this);
        } else if (hasFocus() && wasLocked && !state.isSelectionLocked) {
            d_->accessibilityFocus.reset();
            mapAccessibilityFocusFollowed(this);
        }
    }
    update();
}

void TreemapView::sendSize() {
    if (d_->sentSize == size()) return;
    d_->sentSize = size();
    d_->store.send(Explorer::TreemapResized{Size{double(width()), double(height())}});
}

void TreemapView::paintEvent(QPaintEvent*) {
    const Explorer::State& state = d_->store.state();
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const Appearance appearance = appearanceOf(palette());
    const QColor accent = palette().color(QPalette::Highlight);
    const QImage& map =
        d_->canvas.image(state, size(), devicePixelRatioF(), appearance, accent, palette().color(QPalette::Window));

    painter.save();
    painter.setClipRect(rect());
    const Rect zoom = zoomRect();
    if (zoom != MapZoom::inPlace) {
        painter.setTransform(qTransform(MapZoom::transform(zoom, state.mapSize)));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    }
    painter.drawImage(QPointF(0, 0), map);
    selectionOverlay(state).paint(painter, palette().color(QPalette::WindowText), accent);
    painter.restore();

    if (showsFocusRing()) {
        // Wholly inside the view, 3 px wide.
        QPen pen(palette().color(QPalette::Highlight), 3);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
}

void TreemapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible()) sendSize();
}

void TreemapView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The explorer's map size starts at zero: it needs the first size as soon as there is one.
    sendSize();
    setFocus(Qt::OtherFocusReason);
}

void TreemapView::mouseMoveEvent(QMouseEvent* event) {
    // While a button is held the pointer is grabbed and may move past the map: that is leaving it.
    if (!QRectF(rect()).contains(event->position())) {
        leaveEvent(event);
        return;
    }
    d_->isHovering = true;
    d_->store.send(Explorer::TreemapHovered{mapPoint(event->position())});
}

void TreemapView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (!d_->isHovering) return;
    d_->isHovering = false;
    d_->store.send(Explorer::TreemapHovered{std::nullopt});
}

void TreemapView::mousePressEvent(QMouseEvent* event) { click(event); }

// A double click is two clicks and nothing more.
void TreemapView::mouseDoubleClickEvent(QMouseEvent* event) { click(event); }

void TreemapView::click(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    setUsingKeys(false);
    update();
    const Point point = mapPoint(event->position());
    if (TreemapInput::isSecondaryClick(event->button(), event->modifiers())) {
        // Reduced at once, so the menu that follows already names the item under the pointer.
        d_->store.send(Explorer::TreemapSecondaryClicked{point});
        // A right press brings its own context-menu event; a Ctrl-click does not.
        if (event->button() == Qt::LeftButton) openContextMenu(event->globalPosition().toPoint());
        return;
    }
    d_->store.send(Explorer::TreemapClicked{point});
}

void TreemapView::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Keyboard) {
        // The menu key: at the selection when the map draws it, else at the middle of the map.
        const auto selection = d_->store.state().selection();
        const auto frames = selection ? d_->store.state().frames(*selection) : std::vector<Rect>{};
        const QPoint at = frames.empty() ? rect().center()
                                         : QPointF(frames.back().midX(), frames.back().midY()).toPoint();
        openContextMenu(mapToGlobal(at));
        if (d_->contextMenu) makeFirstEntryCurrent(*d_->contextMenu);
        return;
    }
    openContextMenu(event->globalPos());
}

void TreemapView::openContextMenu(QPoint at) {
    if (d_->contextMenu) d_->contextMenu->close();
    d_->contextMenu = makeMapContextMenu(
        mapContextMenuModel(d_->store.state()),
        [store = d_->store](Explorer::Command command) { store.send(Explorer::CommandInvoked{command}); }, this);
    d_->contextMenu->popup(at);
}

void TreemapView::keyPressEvent(QKeyEvent* event) {
    const auto action = TreemapInput::keyAction(event->key(), event->modifiers());
    if (!action) {
        QWidget::keyPressEvent(event);
        return;
    }
    setUsingKeys(true);
    update();
    d_->store.send(*action);
    event->accept();
}

void TreemapView::wheelEvent(QWheelEvent* event) {
    const auto steps = d_->wheel.steps({event->angleDelta().y(), event->inverted(), event->phase(), d_->clock()});
    for (const Explorer::FocusDirection direction : steps) d_->store.send(Explorer::TreemapScrolled{direction});
    event->accept();
}

void TreemapView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Tab is a key too: the map shows where the keyboard is.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) d_->isUsingKeys = true;
    tellKeyboardFocus();
    update();
}

void TreemapView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    tellKeyboardFocus();
    update();
}

void TreemapView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::ActivationChange: update(); break;
    default: break;
    }
}

} // namespace ormivale
