#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QHBoxLayout;

namespace ormivale {

struct EmptyMapModel;
struct ExplorerViewStore;

// In place of a map with nothing to draw: why the folder is empty and the next step.
class EmptyMapView : public QWidget {
    Q_OBJECT
public:
    explicit EmptyMapView(ExplorerViewStore store, QWidget* parent = nullptr);
    ~EmptyMapView() override;
    void apply(const EmptyMapModel& model);
    const EmptyMapModel& model() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    // Outside the class so its header stays free of the state's.
    struct Presentation;
    std::unique_ptr<Presentation> d_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* description_;
    QHBoxLayout* buttons_;
};

// The fonts of the window's empty-state panels.
QFont emptyStateTitleFont(const QFont& body, bool withIcon);
QFont emptyStateDescriptionFont(const QFont& body);

} // namespace ormivale
