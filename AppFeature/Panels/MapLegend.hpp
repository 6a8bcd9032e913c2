#pragma once

#include "AppFeature/Panels/LegendModel.hpp"

#include <QWidget>

#include <memory>

namespace ormivale {

struct ExplorerViewStore;

// The strip under the map: the kind legend, whose chips highlight a kind on the map, or the
// change legend while the map is compared with an older scan; empty and hidden when no folder
// is shown. It is built again only when what it shows changes: hovering the map never
// rebuilds it.
class MapLegend : public QWidget {
public:
    // Which legends this strip shows: the one the state calls for, or only one of the two (for a
    // window that places them apart); a strip with nothing to show hides itself.
    enum class Mode { automatic, kinds, changes };

    explicit MapLegend(ExplorerViewStore store, QWidget* parent = nullptr);
    MapLegend(ExplorerViewStore store, Mode mode, QWidget* parent = nullptr);
    ~MapLegend() override;

    const MapLegendModel& model() const;
    // How many times the legend was built from a new model.
    int rebuildCount() const;
    // The chips of the kind legend, in order; empty while the change legend shows.
    std::vector<QWidget*> kindChips() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void apply();
    void rebuild();

    struct Parts;
    std::unique_ptr<Parts> d_;
};

} // namespace ormivale
