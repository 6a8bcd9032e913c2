#pragma once

class QPalette;

namespace ormivale {

// Which of the two designs of every fixed colour applies. The application decides it from
// its palette; Qt has no colour-scheme query of its own.
enum class Appearance { light, dark };

// Dark when the palette's window colour is darker than middle gray.
Appearance appearanceOf(const QPalette& palette);

} // namespace ormivale
