/*
 * Gives the window tests their common, repeatable inputs: a text measurer whose widths can be
 * counted by hand, explorer states kept in memory at a fixed 800 by 600, a small file tree and
 * volumes with chosen capacities. A test passes a tree to windowState, or std::nullopt for a
 * window without a root.
 */
#pragma once

#include "AppFeature/Explorer/ExplorerFixtures.hpp"
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Window/StatusTextMeasurer.hpp"
#include "OrmivaleCore/Home/HomeFolder.hpp"
#include "AppFeature/Support/EnglishLocale.hpp"

#include <memory>

namespace ormivale::testing {

inline const HomeFolder home{"/home/ada"};

// Every character is 6 points wide, a semibold one 7, so that a line's fit is a count.
class FixedAdvanceStatusMeasurer final : public StatusTextMeasurer {
public:
    double width(const QString& text, StatusFont font) const override {
        // Ten characters take 60 points, or 70 in semibold. size() counts UTF-16 units, so an
        // emoji outside the basic plane counts as two.
        return double(text.size()) * (font == StatusFont::captionSemibold ? 7 : 6);
    }
};

inline Explorer::State windowState(std::optional<FileNode> root) {
    return Explorer::State(std::make_shared<InMemorySharedStorage>(), std::move(root), Size{800, 600});
}

// Projects: build.tar 3 MB, site/ (hero.png 1.5 MB, index.html 90 KB), notes.md 400 KB.
inline FileNode projectsTree() {
    return makeTree("/home/ada/Projects",
                    folder("Projects", {file("build.tar", 3'000'000),
                                        folder("site", {file("hero.png", 1'500'000), file("index.html", 90'000)}),
                                        file("notes.md", 400'000)}));
}

inline Volume volumeNamed(const std::string& name, std::optional<int64_t> total, std::optional<int64_t> available,
                          const std::string& path = "/") {
    Volume volume;
    volume.url = URL::fileURL(path, true);
    volume.name = name;
    volume.totalCapacity = total;
    volume.availableCapacity = available;
    return volume;
}

} // namespace ormivale::testing
