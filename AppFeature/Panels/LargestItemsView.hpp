#pragma once

#include "AppFeature/Panels/LargestItemsModel.hpp"

#include <QWidget>

#include <memory>

class QLabel;

namespace ormivale {

struct ExplorerViewStore;

// The largest-files column beside the map. It lists what the state lists (the largest files
// under the shown folder, or the items that changed most) and turns choices into actions:
// a click selects and locks an item on the map, a double-click or Return previews it, the row
// menu offers the commands on it. Its selection is the map's locked selection; it never changes
// the state itself. The window shows it while the state's `isShowingLargestItems` is on.
class LargestItemsView : public QWidget {
public:
    explicit LargestItemsView(ExplorerViewStore store, QWidget* parent = nullptr);
    ~LargestItemsView() override;

    const LargestItemsModel& model() const;
    // How many times the rows were built from a new model.
    int rebuildCount() const;
    // The painted list of rows (null while an empty state shows) and the section header.
    QWidget* list() const;
    QLabel* header() const;
    // Where row `index` is drawn, in the list's viewport.
    QRect rowRect(int index) const;

    QSize sizeHint() const override { return {280, 400}; }
    QSize minimumSizeHint() const override { return {220, 120}; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void apply();
    void rebuild();

    struct Parts;
    std::unique_ptr<Parts> d_;
};

} // namespace ormivale
