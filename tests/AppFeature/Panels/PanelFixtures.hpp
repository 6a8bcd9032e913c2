/*
 * Builds one sample home folder in two states, chosen by a flag, so tests can compare an older
 * scan with a newer one. Two files change size and one exists only in the newer tree; the rest is
 * identical, so a comparison of the two trees has exactly three differences to report.
 */
#pragma once

#include "AppFeature/Explorer/ExplorerFixtures.hpp"

#include <memory>

namespace ormivale::testing {

// A home folder of many kinds, scanned twice: the older scan, and the newer one in which the
// movies grew, a download is new and the music shrank.
inline FileNode panelHome(bool isNewer) {
    // Holiday.mov goes from 2.1 to 3.4 GB, a growth of 1.3 GB.
    const int64_t grown = isNewer ? 3'400'000'000 : 2'100'000'000;
    std::vector<Item> downloads{file("Ubuntu & Friends.iso", 4'700'000'000), file("photos.zip", 800'000'000)};
    if (isNewer) downloads.push_back(file("Installer-2025.deb", 1'300'000'000));
    // Take 4.wav shrinks from 1.6 to 0.5 GB, three folders down, so a comparison has to look below
    // the top level. The older tree carries a date and the newer one none.
    return makeTree("/home/ada",
                    folder("ada", {folder("Videos", {file("Holiday.mov", grown), file("Concert.mp4", 1'800'000'000)}),
                                   folder("Pictures", {folder("2024", {file("IMG_0001.jpg", 9'000'000), file("IMG_0002.heic", 7'000'000),
                                                                       file("panorama.tiff", 420'000'000)}),
                                                       file("scan.png", 60'000'000)}),
                                   folder("Music", {folder("Live", {folder("Takes", {file("Take 3.wav", 900'000'000),
                                                                                     file("Take 4.wav", isNewer ? 500'000'000 : 1'600'000'000)})}),
                                                    file("album.flac", 350'000'000)}),
                                   folder("Downloads", downloads),
                                   folder("Documents", {file("thesis.pdf", 45'000'000), file("budget.ods", 2'000'000)}),
                                   folder("Projects", {file("main.cpp", 40'000), file("engine.rs", 90'000)}),
                                   folder(".cache", {file("thumbs.db", 700'000'000)})}),
                    isNewer ? std::optional<Date>() : std::optional(marchFifth()));
}

} // namespace ormivale::testing
