#pragma once

#include <QString>

namespace ormivale::testing {

// A window title as a window system that lays it out with Pango shows it, left to right on the
// screen: the line's direction is that of its first strong letter, as Pango decides it (marks
// count, isolates are not skipped), and the line is then reordered by the bidirectional
// algorithm (isolates honoured), with the invisible direction characters left out.
QString titleAsShown(const QString& title);

} // namespace ormivale::testing
