#pragma once

#include <string>
#include <string_view>

namespace ormivale {

// Writes every byte, resuming after interruptions; false with errno set on failure.
bool writeAll(int descriptor, std::string_view bytes);

// Creates the folder and its missing parents, private to the user (0700), like `mkdir -p`;
// true when a folder is there in the end, else false with errno set.
bool makePrivateFolders(const std::string& folder);

} // namespace ormivale
