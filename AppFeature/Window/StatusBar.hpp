#pragma once

#include "AppFeature/Window/ExplorerWindowParts.hpp"

#include <QWidget>

#include <memory>

namespace ormivale {

struct ExplorerViewStore;
struct StatusBarModel;
class Popover;

// The strip under the map. It applies `statusBarModel` at its own width and sends actions only
// from clicks; it keeps the explorer told which item's deletion to measure.
class StatusBar : public QWidget {
    Q_OBJECT
public:
    StatusBar(ExplorerViewStore store, const ExplorerWindowParts& parts, QWidget* parent = nullptr);
    ~StatusBar() override;

    const StatusBarModel& model() const;
    Popover* unreadableFoldersPopover() const;
    // The widgets a person reads, for tests.
    QWidget* middleWidget() const;
    // The map has the keyboard focus: the hint tells the keys, not the pointer.
    void setMapHasFocus(bool hasFocus);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void apply();
    void applyPopovers();
    void applyColours();

    struct Parts;
    std::unique_ptr<Parts> d_;
};

} // namespace ormivale
