/*
 * Shows a folder's map, or a message in its place, from a fresh scan or a saved one. A scan runs
 * on a worker thread and queues its result back to the window's thread, where it becomes the
 * view's tree or an error message; a saved scan is read in place. Each new request raises a
 * generation number, and a result carrying an older one is dropped. The host at the end keeps the
 * latest request until there is a window to run it.
 */
#include "Ormivale/InterimMapWindow.hpp"

#include "AppFeature/Map/Appearance.hpp"
#include "AppFeature/Map/MapDrawing.hpp"
#include "AppFeature/Text/DisplayText.hpp"
#include "Ormivale/Opening/AppDelegate.hpp"
#include "Ormivale/Shell/ExplorerHost.hpp"
#include "OrmivaleCore/Foundation/Log.hpp"
#include "OrmivaleCore/SavedScans/SavedScan.hpp"
#include "OrmivaleCore/Scanning/FileScanner.hpp"
#include "OrmivaleCore/Treemap/TreemapGeometry.hpp"

#include <QAction>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

#include <thread>
#include <variant>

namespace ormivale {

namespace {
const Log log("Window");
}

// The thread reading the folder; replacing or dropping it cancels the read and waits for it.
struct InterimMapWindow::Scanning {
    std::jthread thread;
};

// Paints either the message or the map, the message winning when both are set. The layout is made
// while painting and kept until the tree or the size changes, so a plain repaint does not lay the
// tree out again.
class InterimMapView : public QWidget {
public:
    explicit InterimMapView(InterimMapWindow* window) : QWidget(window), window_(window) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMinimumSize(1, 1);
    }

    void setRoot(std::optional<FileNode> root) {
        root_ = std::move(root);
        geometry_.reset();
        awaitsFirstDrawing_ = root_.has_value();
        update();
    }
    void setMessage(QString message) {
        message_ = std::move(message);
        update();
    }
    const std::optional<FileNode>& root() const { return root_; }
    const QString& message() const { return message_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const Appearance appearance = appearanceOf(palette());
        painter.fillRect(rect(), palette().window());
        if (!root_ || !message_.isEmpty()) {
            painter.setPen(palette().color(QPalette::PlaceholderText));
            // The text keeps 24 pixels free on each side: a view of 640 by 420 leaves it 592 by
            // 372.
            painter.drawText(rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap, message_);
            return;
        }
        if (!geometry_ || geometry_->bounds().width() != width() || geometry_->bounds().height() != height()) {
            geometry_.emplace(*root_, Rect(0, 0, width(), height()), std::nullopt, TreemapStyle::readable);
        }
        const MapDrawing drawing{root_, &*geometry_, {1, 1}, nullptr, {}, nullptr, true, true};
        drawing.paint(painter, appearance, palette().color(QPalette::Highlight));
        if (awaitsFirstDrawing_) {
            // Lowered before the signal, so that a repaint started by a slot does not announce the
            // same tree twice.
            awaitsFirstDrawing_ = false;
            log.info("Map drawn");
            Q_EMIT window_->mapDrawn();
        }
    }
    void resizeEvent(QResizeEvent*) override { geometry_.reset(); }

private:
    InterimMapWindow* window_;
    std::optional<FileNode> root_;
    std::optional<TreemapGeometry> geometry_;
    QString message_;
    bool awaitsFirstDrawing_ = false;
};

InterimMapWindow::InterimMapWindow(QWidget* parent)
    : QMainWindow(parent), view_(new InterimMapView(this)), scanning_(std::make_unique<Scanning>()) {
    setWindowTitle(QStringLiteral("Ormivale"));
    setMinimumSize(640, 420);
    resize(1040, 680);
    setCentralWidget(view_);
    auto* closeWindow = new QAction(QStringLiteral("Close Window"), this);
    closeWindow->setShortcut(QKeySequence::Close);
    connect(closeWindow, &QAction::triggered, this, &QWidget::close);
    addAction(closeWindow);
    showMessage(QStringLiteral("Start Ormivale with a folder to see its map: ormivale FOLDER"));
}

// Defined here, where Scanning is complete, as the unique_ptr needs. Members go before the child
// widgets, so a running scan is stopped and joined while the view still exists.
InterimMapWindow::~InterimMapWindow() = default;

QString InterimMapWindow::message() const { return view_->message(); }

// The pointer leads into the view's own tree and holds only until the next setRoot.
const FileNode* InterimMapWindow::root() const { return view_->root() ? &*view_->root() : nullptr; }

void InterimMapWindow::scan(const URL& folder) {
    const int generation = ++scanGeneration_;
    const QString name = displayText(folder.lastPathComponent());
    setWindowTitle(name);
    view_->setRoot(std::nullopt);
    showMessage(QStringLiteral("Scanning %1\u2026").arg(name));
    QPointer<InterimMapWindow> self(this);
    // The new thread starts first; the assignment then asks the old one to stop and waits for it,
    // so this call lasts until the old read gives way.
    scanning_->thread = std::jthread([self, folder, generation, name](std::stop_token stop) {
        QElapsedTimer timer;
        timer.start();
        // A link given by name stands for the folder it points to.
        const URL target = URL::fileURL(resolvingSymlinks(folder.path()).value_or(folder.path()), true);
        auto result = FileScanner::measure(target, nullptr, stop);
        // A cancelled read stays silent, since whatever cancelled it has taken over the window or
        // is destroying it.
        if (!result && result.error().isCancellation()) return;
        log.info("Scanned in " + std::to_string(timer.elapsed()) + " ms");
        QMetaObject::invokeMethod(
            self.data(),
            [self, result = std::move(result), generation, name] {
                // Joining the thread does not take back a result it had already queued. Scan 1
                // finishing just before scan 2 begins arrives with 1 against 2 and is dropped, so
                // it cannot cover the newer one.
                if (!self || generation != self->scanGeneration_) return;
                if (result) {
                    self->showTree(result.value(), name);
                } else {
                    self->showMessage(QString::fromStdString(result.error().error->errorDescription()));
                }
            },
            Qt::QueuedConnection);
    });
}

void InterimMapWindow::openSavedScan(const URL& file) {
    // Drops a result already queued; the next line stops a scan still running and waits for it
    // before the file is read.
    ++scanGeneration_;
    scanning_->thread = {};
    auto saved = SavedScan::read(file);
    if (!saved) {
        setWindowTitle(displayText(file.lastPathComponent()));
        view_->setRoot(std::nullopt);
        showMessage(QString::fromUtf8(description(saved.error())));
        return;
    }
    showTree(saved->root(), displayText(saved->root().url().lastPathComponent()));
}

void InterimMapWindow::showTree(const FileNode& root, const QString& title) {
    setWindowTitle(title);
    view_->setMessage({});
    view_->setRoot(root);
}

void InterimMapWindow::showMessage(const QString& message) { view_->setMessage(message); }

namespace {

// Keeps one request at most: with no window open, a folder followed by a saved scan leaves only
// the saved scan to run. With a window, the request runs at once.
class InterimExplorerHost : public ExplorerHost {
public:
    void send(const ShellAction& action) override {
        if (std::holds_alternative<ShellAction::AppLaunched>(action.value)) return;
        if (const auto* chosen = std::get_if<ShellAction::FolderChosen>(&action.value)) {
            pending_ = Pending{chosen->folder, false};
        } else if (const auto* file = std::get_if<ShellAction::SavedScanFileChosen>(&action.value)) {
            pending_ = Pending{file->file, true};
        } else if (const auto* dropped = std::get_if<ShellAction::URLsDropped>(&action.value)) {
            for (const URL& url : dropped->urls) {
                if (!isFolderOnDisk(url)) continue;
                pending_ = Pending{url, false};
                break;
            }
        }
        if (window_) applyPending();
    }

    void setApplicationMenus(std::function<void(QMenuBar&)> fill) override { fillMenus_ = std::move(fill); }

    void openMainWindow() override {
        if (!window_) {
            window_ = new InterimMapWindow;
            // Closing deletes the window, which empties the QPointer, so the next opening makes a
            // new one and fills its menus again.
            window_->setAttribute(Qt::WA_DeleteOnClose);
            if (fillMenus_) fillMenus_(*window_->menuBar());
            applyPending();
        }
        window_->show();
        window_->raise();
        window_->activateWindow();
    }

private:
    struct Pending {
        URL url;
        bool isSavedScan = false;
    };

    void applyPending() {
        if (!pending_) return;
        // Emptied before the request runs, so that a window made later does not repeat it.
        const Pending pending = *std::exchange(pending_, std::nullopt);
        if (pending.isSavedScan) {
            window_->openSavedScan(pending.url);
        } else {
            window_->scan(pending.url);
        }
    }

    QPointer<InterimMapWindow> window_;
    std::optional<Pending> pending_;
    std::function<void(QMenuBar&)> fillMenus_;
};

} // namespace

std::unique_ptr<ExplorerHost> makeInterimExplorerHost() { return std::make_unique<InterimExplorerHost>(); }

} // namespace ormivale
