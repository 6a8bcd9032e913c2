/*
 * Supplies the sample tree and the explorer state that the map tests start from.
 */
#pragma once

#include "AppFeature/Explorer/ExplorerFixtures.hpp"

#include <memory>

namespace ormivale::testing {

// data/photos/2024/{a.jpg, b.jpg}, data/photos/c.jpg, data/music/song.mp3, data/notes.txt, in
// megabytes that keep the size texts short.
inline FileNode mapSampleTree() {
    // The sizes add up to 8 MB for 2024, 11 MB for photos and 16 MB for data. Siblings are listed
    // largest first, so path {0, 0, 0} is a.jpg and {1, 0} is song.mp3.
    return makeTree("/data", folder("data", {folder("photos", {folder("2024", {file("a.jpg", 6'000'000), file("b.jpg", 2'000'000)}),
                                                               file("c.jpg", 3'000'000)}),
                                             folder("music", {file("song.mp3", 4'000'000)}), file("notes.txt", 1'000'000)}));
}

// Each state gets storage of its own. Without a root it stands for a window with nothing scanned.
inline Explorer::State mapState(std::optional<FileNode> root, Size mapSize = {800, 600}) {
    return Explorer::State(std::make_shared<InMemorySharedStorage>(), std::move(root), mapSize);
}

} // namespace ormivale::testing
