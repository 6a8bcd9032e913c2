#pragma once

class QDialog;
class QString;
class QWidget;

namespace ormivale {

// Opens the About window over `parent`: the application's icon, name, version and one line
// about it, with OK. It reads as a dialog to assistive technology: it tells, it warns of nothing.
// The window deletes itself once closed.
QDialog* openAboutDialog(QWidget* parent, const QString& version);

} // namespace ormivale
