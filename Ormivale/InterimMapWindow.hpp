#pragma once

#include <QMainWindow>

#include <memory>

namespace ormivale {

class ExplorerHost;
class FileNode;
class InterimMapView;
class URL;

// The main window until the explorer window takes its place: it reads a folder (off the main
// thread) or a saved scan and draws its map, and says what went wrong when it cannot.
class InterimMapWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit InterimMapWindow(QWidget* parent = nullptr);
    ~InterimMapWindow() override;

    void scan(const URL& folder);
    void openSavedScan(const URL& file);

    // The message shown instead of a map; empty while a map shows.
    QString message() const;
    // The tree whose map shows; none while scanning or after a failure.
    const FileNode* root() const;

Q_SIGNALS:
    // A map was painted for the first time since its tree arrived.
    void mapDrawn();

private:
    void showTree(const FileNode& root, const QString& title);
    void showMessage(const QString& message);

    struct Scanning;
    InterimMapView* view_;
    std::unique_ptr<Scanning> scanning_;
    int scanGeneration_ = 0;
};

// The explorer host of the interim window: it remembers what arrives before the window exists.
std::unique_ptr<ExplorerHost> makeInterimExplorerHost();

} // namespace ormivale
