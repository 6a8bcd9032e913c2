#pragma once

#include "OrmivaleCore/DiskSpace/SpaceBack.hpp"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class QVBoxLayout;

namespace ormivale {

struct SpaceBackViewModel;

// The popover behind the status bar's "Deleting frees …": why deleting the locked item frees
// what it frees, row by row. It shows one finished measurement and sends nothing.
class SpaceBackView : public QWidget {
    Q_OBJECT
public:
    // `name` and `size`: the item as the map shows it (name bytes as stored).
    SpaceBackView(std::string name, int64_t size, SpaceBack spaceBack, QWidget* parent = nullptr);
    ~SpaceBackView() override;

    // Shows another measurement, or the same item after a rescan.
    void setMeasurement(std::string name, int64_t size, SpaceBack spaceBack);

    const SpaceBackViewModel& model() const { return *model_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    std::string name_;
    int64_t size_ = 0;
    SpaceBack spaceBack_;
    std::unique_ptr<SpaceBackViewModel> model_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    bool isRebuilding_ = false;
};

} // namespace ormivale
