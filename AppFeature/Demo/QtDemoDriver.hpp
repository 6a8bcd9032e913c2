#pragma once

#include "AppFeature/Demo/DemoDriver.hpp"
#include "AppFeature/Demo/OpenMenu.hpp"

#include <QKeyCombination>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QWidget;

namespace ormivale {

// The application's windows, menus and keyboard as a demo drives them, through Qt: menus pop up
// with `QMenu::popup`, the open one is learnt from menus showing and hiding, and keys are
// delivered as the window system delivers a real key press, so shortcuts fire. Activation needs
// a window system that lets an application raise itself (X11); elsewhere it fails honestly.
class QtDemoDriver final : public DemoDriver {
public:
    // `mainWindow` is the explorer's main window, or nothing while it is not made.
    explicit QtDemoDriver(std::function<QWidget*()> mainWindow);
    ~QtDemoDriver() override;

    bool chooseWindowToMakeKey() override;
    bool isChosenWindowKey() override;
    void activateChosenWindow() override;
    std::optional<std::string> sendKey(const DemoScript::KeyPress& key) override;
    bool findMenuBarMenu(const std::vector<std::string>& titles) override;
    std::optional<std::string> popUpFoundMenu() override;
    bool isMenuOpen() override;
    std::optional<std::string> chooseMenuItem(const std::string& title) override;
    std::optional<std::string> popUpShortcutMenu(Point point) override;

    // The Qt key and modifiers a script's key press stands for: command is Ctrl, option is Alt,
    // control is Ctrl too (Alt beside command), "delete" is the Delete key.
    static QKeyCombination keyCombination(const DemoScript::KeyPress& key);
    // Dialogs, tool windows, popups and tooltips: windows that never take the main window's place.
    static bool isPanel(const QWidget& window);

private:
    QWidget* visibleMainWindow() const;

    std::function<QWidget*()> mainWindow_;
    std::unique_ptr<OpenMenu> openMenu_;
    QPointer<QWidget> chosen_;
    QPointer<QMenu> found_;
};

} // namespace ormivale
