// Start-up of a generated island (every unlockable resolved from its save file, tiles and
// roads chosen, corner grass) and one SetGrass after an unlock, on islands of 100, 400 and
// 1600 tiles; the linear grass pass against the plain one that probes every open tile on
// every call. "probes" counts the corner boxes swept, the work that grew with the square of
// the island. At start-up the registry sets the grass once, after every unlockable is
// resolved, so there both probe each open tile once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/world/GeneratedIsland.h"
#include "game/world/PlatformController.h"
#include "game/world/PlatformsController.h"
#include "game/world/UnlockableController.h"
#include "platform/core/World.h"
#include "platform/storage/Storage.h"

namespace {

class Scratch {
public:
    Scratch() {
        path_ = std::filesystem::temp_directory_path() /
                ("tw-world-bench-" + std::to_string(::getpid()) + "-" + std::to_string(next_++));
        std::filesystem::create_directories(path_);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    static inline int next_ = 0;
};

struct Island {
    Scratch data;
    std::unique_ptr<tw::World> world;
    tw::PlatformsController* registry = nullptr;

    Island(int tiles, bool plain) {
        tw::WorldSettings s;
        s.assetRoot = TW_SOURCE_ASSET_DIR;
        s.dataRoot = data.path();
        world = std::make_unique<tw::World>(s);
        // The payment areas look the worker up by its tag; in a level it is found at once.
        world->CreateObject("Worker").tag = "Player";
        tw::IslandLayout layout;
        layout.tiles = tiles;
        registry =
            tw::BuildIsland(*world, layout, plain).value()->GetComponent<tw::PlatformsController>();
    }
};

void StartUp(benchmark::State& state, bool plain) {
    const int tiles = static_cast<int>(state.range(0));
    size_t probes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto island = std::make_unique<Island>(tiles, plain);
        state.ResumeTiming();
        island->world->Frame(1.0f / 60);  // the registry's start-up resolution
        state.PauseTiming();
        island->world->System<tw::Storage>().Flush();
        probes = island->registry->grassProbes();
        island.reset();
        state.ResumeTiming();
    }
    state.counters["probes"] = static_cast<double>(probes);
    state.counters["tiles"] = tiles;
}

void BM_StartUpLinear(benchmark::State& state) {
    StartUp(state, false);
}
void BM_StartUpPlain(benchmark::State& state) {
    StartUp(state, true);
}

// The grass after one tile changed its look: that tile and the few whose corner boxes reach
// it, against every open tile of the island.
void SetGrass(benchmark::State& state, bool plain) {
    Island island(static_cast<int>(state.range(0)), plain);
    island.world->Frame(1.0f / 60);
    std::vector<tw::PlatformController*> open;
    for (tw::PlatformController* t : island.registry->sortedPlatforms)
        if (t->selectedModel)
            open.push_back(t);
    size_t next = 0;
    const size_t before = island.registry->grassProbes();
    size_t calls = 0;
    for (auto _ : state) {
        island.registry->MarkGrassDirty(*open[next++ % open.size()]);
        island.registry->SetGrass();
        ++calls;
    }
    state.counters["probes/call"] =
        static_cast<double>(island.registry->grassProbes() - before) / static_cast<double>(calls);
}

void BM_SetGrassLinear(benchmark::State& state) {
    SetGrass(state, false);
}
void BM_SetGrassPlain(benchmark::State& state) {
    SetGrass(state, true);
}

}  // namespace

BENCHMARK(BM_StartUpLinear)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_StartUpPlain)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_SetGrassLinear)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetGrassPlain)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
