#pragma once

#include <string>
#include <string_view>

namespace ormivale {

// File names on Linux are bytes. These helpers turn bytes into text for people (invalid
// sequences become U+FFFD) without ever changing the bytes a path keeps for the file system.
bool isValidUTF8(std::string_view bytes);
std::string decodeUTF8Replacing(std::string_view bytes);

} // namespace ormivale
