#pragma once

#include "OrmivaleCore/Geometry/Rect.hpp"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace ormivale {

class MapCanvas;
struct ExplorerViewStore;
struct MapAccessibilityModel;

// The interactive map of the explorer window. It paints the explorer's map (kept as one cached
// picture), the selection over it and the zoom animation, and turns pointer, clicks, keys, the
// wheel, the context menu and assistive technology into explorer actions. It holds presentation
// state only: whether the user drives it with keys, where the zoom animation is, and which
// listed item the accessibility cursor is on.
class TreemapView : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit TreemapView(ExplorerViewStore store, QWidget* parent = nullptr);
    ~TreemapView() override;

    // The time of the zoom animation and of the wheel's pause between gestures; the steady
    // clock unless a test steps its own.
    void setClock(Clock clock);
    // Zooms change the map in place, without scaling or movement (a setting).
    void setReducesMotion(bool reducesMotion);
    bool reducesMotion() const;
    // The focus ring shows whenever the map has focus, not only after a key (a setting).
    void setAlwaysShowsFocusRing(bool always);

    // --- What a person sees, for the window and for tests ---
    // Keys drive the map: Tab brought the focus there, or a key was pressed since the last click.
    bool isUsingKeys() const;
    bool showsFocusRing() const;
    // Where the whole map is drawn now, in unit coordinates of the view.
    Rect zoomRect() const;
    const MapCanvas& canvas() const;
    // The context menu while it is open.
    QMenu* contextMenu() const;

    // --- For the map's accessibility ---
    const ExplorerViewStore& store() const;
    const MapAccessibilityModel& accessibilityModel() const;
    const std::optional<std::vector<int>>& accessibilityFocus() const;
    // The accessibility cursor moved onto a listed item: selects it.
    void accessibilityFocusMoved(const std::vector<int>& path);

    QSize sizeHint() const override { return {640, 420}; }
    QSize minimumSizeHint() const override { return {64, 48}; }

Q_SIGNALS:
    // The map took or lost the keyboard focus, however it came or went.
    void keyboardFocusChanged(bool hasFocus);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void stateChanged();
    void setUsingKeys(bool isUsingKeys);
    void tellKeyboardFocus();
    void sendSize();
    void click(QMouseEvent* event);
    void openContextMenu(QPoint at);

    // Everything the view keeps; outside the class so its header stays free of the state's.
    struct Presentation;
    std::unique_ptr<Presentation> d_;
};

} // namespace ormivale
