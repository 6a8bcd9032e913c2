#pragma once

#include <string>
#include <string_view>

namespace ormivale {

// File names on Linux are bytes. These helpers turn bytes into text for people (invalid
// sequences become U+FFFD) without ever changing the bytes a path keeps for the file system.
bool isValidUTF8(std::string_view bytes);
std::string decodeUTF8Replacing(std::string_view bytes);

// Whether every byte is ASCII: such text needs no Unicode normalisation.
inline bool isASCII(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

} // namespace ormivale
