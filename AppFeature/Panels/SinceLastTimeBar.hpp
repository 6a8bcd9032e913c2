#pragma once

#include "AppFeature/Panels/SinceLastTimeModel.hpp"

#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;

namespace ormivale {

struct ExplorerViewStore;

// The one-line strip above the map of what changed since the last scan of the shown folder. It
// shows itself while the state's summary of changes since the last scan is set and hides itself
// otherwise; the window places it and its divider.
class SinceLastTimeBar : public QWidget {
public:
    explicit SinceLastTimeBar(ExplorerViewStore store, QWidget* parent = nullptr);
    ~SinceLastTimeBar() override;

    // None while the strip is hidden.
    const std::optional<SinceLastTimeModel>& model() const;
    QLabel* totalLabel() const;
    const std::vector<QAbstractButton*>& placeButtons() const;
    QAbstractButton* showChangesButton() const; // null without the link
    QAbstractButton* closeButton() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void apply();
    void rebuild();

    struct Parts;
    std::unique_ptr<Parts> d_;
};

} // namespace ormivale
