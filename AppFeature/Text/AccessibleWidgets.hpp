#pragma once

#include <QAccessible>

#include <functional>

class QLineEdit;
class QMenu;
class QWidget;

namespace ormivale {

// The widget reads as `role` to assistive technology, where Qt would read it by its class: a
// window built on a plain widget as a window (not a pane), a drawn line as a separator (not a
// frame), a painted text as a label. Its name and description stay the widget's own. Call it
// before anything asks for the widget's accessible interface (setting a window's title does,
// while a screen reader listens).
void readAs(QWidget& widget, QAccessible::Role role);
inline void readAsWindow(QWidget& window) { readAs(window, QAccessible::Window); }

// Shows the field's clear button and names it: Qt leaves it a button without a name.
void showNamedClearButton(QLineEdit& field);

// Shift+F10 opens the widget's context menu as the Menu key does, which the platform already
// turns into a context-menu event from the keyboard: the widget gets the same event.
void openContextMenuOnShiftF10(QWidget& widget);

// Escape in the field empties it while it holds text, and only then goes on to what the window
// does with Escape (stop a scan, close the window). `cleared` is told after the field emptied.
void escapeClearsField(QLineEdit& field, std::function<void()> cleared);

// Makes the menu's first enabled entry current, as the menu bar's keys do with the menus they open:
// a menu opened from the keyboard (the Menu key, Shift+F10) has an entry for a screen reader to
// read and for Return to choose. Call it once the menu shows; for a menu run by `exec`, before it
// (it waits for the menu to show).
void makeFirstEntryCurrent(QMenu& menu);

// A screen reader takes a field over silently when it hears of the field's selection before the
// field has the focus, as Qt tells them when Tab selects the field's text: the field reads as
// focused first, and only then selects its text (an empty field selects nothing).
void selectTextAfterTabFocus(QLineEdit& field);

// Whether Tab stops at the widget now: it takes the focus by Tab, and shows and is enabled.
bool isTabStop(const QWidget& widget);

// When the window's focus (also the focus an inactive window gives back when it is active again)
// is in `going`, which is about to be hidden or taken out, moves it to `to`, or else to the
// nearest Tab stop before `going` that stays; a window left without a focus takes no keys at all.
void moveFocusOutOf(QWidget& going, QWidget* to = nullptr);

} // namespace ormivale
