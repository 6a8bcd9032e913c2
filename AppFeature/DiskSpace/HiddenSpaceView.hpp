#pragma once

#include <QWidget>

#include <memory>
#include <vector>

class QAbstractButton;
class QScrollArea;

namespace ormivale {

struct HiddenSpaceViewModel;
struct HiddenSpaceViewStore;

// The "Not in this map" panel the status bar shows in a popover: how much used space the map
// does not show, then the breakdown's rows with their buttons. It reads the feature's state and
// sends only the two button actions; the explorer started the reading when it opened the panel.
class HiddenSpaceView : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultMaxHeight = 680;

    // `maxHeight`: the greatest height of the row list before it scrolls.
    explicit HiddenSpaceView(HiddenSpaceViewStore store, int maxHeight = defaultMaxHeight, QWidget* parent = nullptr);
    ~HiddenSpaceView() override;

    const HiddenSpaceViewModel& model() const;
    // The scroll area around the rows; null while they fit.
    QScrollArea* scrollArea() const;
    // The rows' buttons, in order.
    const std::vector<QAbstractButton*>& buttons() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void apply();
    void rebuild();

    // Outside the class so its header stays free of the feature's.
    struct Parts;
    std::unique_ptr<Parts> d_;
};

} // namespace ormivale
