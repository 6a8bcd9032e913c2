#pragma once

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/ExplorerViewStore.hpp"

#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>

namespace ormivale {

// A store for views under measurement: it holds a state the benchmark changes, tells the views
// when asked, and drops what they send.
struct BenchStore {
    explicit BenchStore(Explorer::State s) : state(std::move(s)) {}
    ExplorerViewStore viewStore() {
        return {[this]() -> const Explorer::State& { return state; }, [](Explorer::Action) {},
                [this](std::function<void()> changed) {
                    const int id = next++;
                    observers[id] = std::move(changed);
                    return Subscription([this, id] { observers.erase(id); });
                }};
    }
    void changed() {
        for (auto& [id, observer] : observers) observer();
    }
    Explorer::State state;
    std::map<int, std::function<void()>> observers;
    int next = 0;
};

// Runs the registered benchmarks inside a Qt application (QGuiApplication or QApplication),
// drawn offscreen unless the environment names a platform.
template <typename Application>
int runQtBenchmarks(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace ormivale
