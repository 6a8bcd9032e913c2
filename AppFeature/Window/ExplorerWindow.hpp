#pragma once

#include "AppFeature/Window/ExplorerWindowParts.hpp"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QMimeData;
class QMessageBox;
class QToolButton;

namespace ormivale {

struct ExplorerViewModel;
struct ExplorerViewStore;
struct URL;

class DropTargetOverlay;
class EmptyMapView;
class PreviewWindow;
class ScanPreview;
class StatusBar;
class TreemapView;
class WelcomeView;
class PathBar;

// The main window: the path bar, the map area (map, scan preview, welcome or empty-map panel),
// the legend and the status bar in one column, with the toolbar and search field above, the
// sheets, the preview window and the drop target. It owns no explorer state: it shows the store
// and sends actions from what the person does.
class ExplorerWindow : public QMainWindow {
    Q_OBJECT
public:
    struct Services {
        // Whether a dropped item is a folder (never follows a link).
        std::function<bool(const URL&)> isFolder;
        // Opens the Help window.
        std::function<void()> openHelp;
    };

    ExplorerWindow(ExplorerViewStore store, Services services, ExplorerWindowParts parts = {},
                   QWidget* parent = nullptr);
    ~ExplorerWindow() override;

    const ExplorerViewModel& model() const;
    // The pieces, for tests and the application.
    TreemapView* treemap() const { return treemap_; }
    StatusBar* statusBar() const { return statusBar_; }
    WelcomeView* welcome() const { return welcome_; }
    ScanPreview* scanPreview() const { return scanPreview_; }
    EmptyMapView* emptyMap() const { return emptyMap_; }
    QLineEdit* searchField() const { return search_; }
    QMessageBox* alertSheet() const { return alertBox_; }
    PreviewWindow* previewWindow() const { return preview_; }
    DropTargetOverlay* dropTarget() const { return dropOverlay_; }
    QWidget* mapArea() const;
    QToolButton* toolbarButton(const QString& title) const;

    // Called once per layout the map draws (the application logs it).
    void setMapDrawn(std::function<void()> drawn) { mapDrawn_ = std::move(drawn); }

    // The local items of a drag, by the exact bytes of their paths (read from the escaped URI
    // list, never from decoded file names).
    static std::vector<URL> droppedItems(const QMimeData& data);

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void apply();
    void applyToolbar();
    void applyAlert();
    void applySheets();
    void buildToolbar();
    void setDropTargeted(bool targeted);
    // What Tab reaches, in the window's order from top to bottom.
    std::vector<QWidget*> tabStops() const;

    // Outside the class so its header stays free of the state's.
    struct Slots;
    std::unique_ptr<Slots> slots_;
    std::function<void()> mapDrawn_;
    const void* lastDrawn_ = nullptr;

    PathBar* pathBar_ = nullptr;
    TreemapView* treemap_ = nullptr;
    QWidget* rescanOverlay_ = nullptr;
    ScanPreview* scanPreview_ = nullptr;
    WelcomeView* welcome_ = nullptr;
    EmptyMapView* emptyMap_ = nullptr;
    StatusBar* statusBar_ = nullptr;
    QLineEdit* search_ = nullptr;
    DropTargetOverlay* dropOverlay_ = nullptr;
    PreviewWindow* preview_ = nullptr;
    QMessageBox* alertBox_ = nullptr;
    uint64_t alertIdentity_ = 0;
    bool hasToldActivity_ = false;
};

} // namespace ormivale
