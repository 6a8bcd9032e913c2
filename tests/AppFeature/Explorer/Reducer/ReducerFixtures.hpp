#pragma once

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Architecture/Testing/TestStore.hpp"
#include "Architecture/Timing/TestClock.hpp"
#include "OrmivaleCore/Foundation/AsyncStream.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The explorer's test store is instantiated once, in ReducerFixtures.cpp: instantiated in every
// test file, it made each of them take half a minute to compile.
namespace ormivale {
extern template class TestStore<Explorer>;
} // namespace ormivale

namespace ormivale::testing {

using ScanItem = Expected<ScanEvent, ScanFailure>;

// Folders of Ada's home that many tests scan.
inline const URL projects = URL::fileURL("/home/ada/Projects", true);
inline const URL pictures = URL::fileURL("/home/ada/Pictures", true);
inline const URL music = URL::fileURL("/home/ada/Music", true);

// A stream that hands over `values` and then ends.
template <typename T>
AsyncStream<T> finishedStream(std::vector<T> values) {
    auto [stream, continuation] = AsyncStream<T>::make();
    for (auto& value : values) continuation.yield(std::move(value));
    continuation.finish();
    return std::move(stream);
}

ScanProgress progress(int64_t items);

// What the effects of a scan did beside sending actions.
struct Recorded {
    std::mutex mutex;
    std::vector<SavedScan> kept;
    std::vector<URL> recents;
    std::vector<std::string> announcements;
    std::vector<URL> watched;

    std::vector<SavedScan> keptScans() {
        std::lock_guard lock(mutex);
        return kept;
    }
    std::vector<URL> watchedFolders() {
        std::lock_guard lock(mutex);
        return watched;
    }
};

// An explorer whose clients answer quietly: no kept scans (saves are recorded), watches that
// end at once, no volumes, nothing protected, a fixed date, time on `clock`. The scanner is
// left for each test to set.
Explorer quietExplorer(const TestClock& clock, const std::shared_ptr<Recorded>& recorded);

// A state showing nothing, with a map size.
Explorer::State emptyWindow();

// /data: [0] photos/{[0,0] trip/{a.jpg, b.jpg}, [0,1] c.jpg}, [1] music/{song.mp3}, [2] notes.txt.
FileNode dataTree();
// The empty window showing the data tree, zoomed into `zoomPath`.
Explorer::State showingData(IndexPath zoomPath = {});
// The same with the selection locked on `path`.
Explorer::State lockedInData(IndexPath path, IndexPath zoomPath = {});

// A test of the reducer with the quiet explorer and its clock.
struct ReducerTest : ::testing::Test {
    TestClock clock;
    std::shared_ptr<Recorded> recorded = std::make_shared<Recorded>();
    Explorer explorer = quietExplorer(clock, recorded);
};

} // namespace ormivale::testing
