#pragma once

#include <QAccessible>

#include <functional>

class QLineEdit;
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

} // namespace ormivale
