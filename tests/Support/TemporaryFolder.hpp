#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ormivale::testing {

// A fresh folder under the system's temporary folder, removed with everything in it (without
// following links) when the object goes away.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string operator/(std::string_view relative) const;

    // Small fixture builders; parents must exist. They fail the test on error.
    void makeFolder(std::string_view relative) const;
    void writeFile(std::string_view relative, std::string_view contents) const;
    void writeFile(std::string_view relative, size_t byteCount) const;

private:
    std::string path_;
};

// A file's whole contents; empty when it cannot be read.
std::string readFile(const std::string& path);

// The names in a folder (without "." and ".."), sorted; empty when it cannot be read.
std::vector<std::string> namesIn(const std::string& folder);

// The bytes the item at `path` (not followed when a link) takes on disk: its blocks. Fails the
// test when the item cannot be examined.
int64_t allocationOf(const std::string& path);

// Removes a tree without following links; folders too long for one path are removed piece by piece.
void removeTree(const std::string& path);

} // namespace ormivale::testing
