#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ormivale {

// The user's home folder as the tools see it: "CFFIXED_USER_HOME" when set, else the password
// database's entry for the real user, else "$HOME"; standardised, worked out once. Nothing
// when none is known.
std::optional<std::string> userHomeFolder();

// "~" and "~/…" become the home folder, "~name/…" that user's home folder; anything else, and a
// name the password database does not know, is returned unchanged.
std::string expandingTilde(std::string_view path);

// The path with the home folder written as "~".
std::string abbreviatingHome(std::string_view path);

} // namespace ormivale
