#pragma once

class QLineEdit;
class QWidget;

namespace ormivale {

// A window built on a plain widget reads as a window to assistive technology, where Qt reads
// a plain widget as a pane. Call it before anything asks for the window's accessible
// interface (setting its title does, while a screen reader listens).
void readAsWindow(QWidget& window);

// Shows the field's clear button and names it: Qt leaves it a button without a name.
void showNamedClearButton(QLineEdit& field);

} // namespace ormivale
