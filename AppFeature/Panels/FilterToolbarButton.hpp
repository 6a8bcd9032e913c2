#pragma once

#include <QToolButton>

#include <memory>

namespace ormivale {

struct ExplorerViewStore;

// The toolbar's filter button: a pull-down of the size and age filters and "Show All Items",
// whose icon fills while a filter is on. Disabled until a tree is shown.
class FilterToolbarButton : public QToolButton {
public:
    explicit FilterToolbarButton(ExplorerViewStore store, QWidget* parent = nullptr);
    ~FilterToolbarButton() override;

    bool showsFiltersOn() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void apply();
    void fillMenu();
    // While the menu shows, its checks and enabled items follow the filters.
    void followFilters();

    struct Parts;
    std::unique_ptr<Parts> d_;
};

} // namespace ormivale
