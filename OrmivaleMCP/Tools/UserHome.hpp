#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ormivale {

// The user's home folder as the tools see it: the process's HomeFolder, worked out once.
std::optional<std::string> userHomeFolder();

// "~" and "~/…" become the home folder, "~name/…" that user's home folder; anything else, and a
// name the password database does not know, is returned unchanged.
std::string expandingTilde(std::string_view path);

// The path with the home folder written as "~".
std::string abbreviatingHome(std::string_view path);

} // namespace ormivale
