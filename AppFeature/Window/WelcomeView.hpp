#pragma once

#include <QScrollArea>

#include <functional>
#include <memory>

namespace ormivale {

struct ExplorerViewStore;
struct WelcomeModel;

// What the window shows while no folder is open: every way to start a scan. It turns compact
// when the window is shorter than the full layout last measured.
class WelcomeView : public QScrollArea {
    Q_OBJECT
public:
    // `openHelp` opens the Help window ("How Ormivale works").
    WelcomeView(ExplorerViewStore store, std::function<void()> openHelp, QWidget* parent = nullptr);
    ~WelcomeView() override;

    void apply();
    const WelcomeModel& model() const;
    // The button that answers Return.
    QWidget* defaultButton() const { return defaultButton_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    // Outside the class so its header stays free of the state's.
    struct Presentation;
    std::unique_ptr<Presentation> d_;
    QWidget* defaultButton_ = nullptr;
};

} // namespace ormivale
