// Generated islands of 100, 400 and 1,600 tiles, with the Graveyard demo's worker, HUD,
// cameras, traffic and sea around them: every tile is the level data's Land template, and
// tiles carry trees and rocks, a sawmill and a stonemason, a coffin workshop with its boats,
// or a hole with two graves, all instanced from templates/ with overrides exactly as a
// scene file does (the island is written as a scene and loaded by the scene loader).
//
// Start-up: the scene load and the first frame (Start calls, every unlockable and grave
// resolved from its save file), reported as the median, mean and spread of five runs, the
// runs of every size interleaved in a random order.
// Frame: a headless frame with the worker standing, after two seconds of warm-up; p50 and
// p99 are of single frames, in milliseconds, and p50_us_per_tile is p50 over the tile count
// (the figure that should stay flat as islands grow). Graveyard is the shipped demo scene,
// measured the same way.
//
//   build/release/bench/island_bench --benchmark_counters_tabular=true
//   TW_BENCH_FRAMES=60 valgrind --tool=callgrind --toggle-collect="MeasuredFrame(tw::World&)"
//     build/release/bench/island_bench --benchmark_filter=IslandFrame/1600
// (collecting MeasuredFrame leaves out the load's first frame and the warm-up).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/World.h"
#include "platform/physics/Physics.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/Storage.h"
#include "platform/tween/Tweens.h"

// One measured frame, kept out of line so a profile can collect exactly the measured frames
// (not the load's first frame, whose Start calls would swamp them, nor the warm-up).
[[gnu::noinline]] void MeasuredFrame(tw::World& world);

namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kSpacing = 18;  // the Land template's tile size

std::filesystem::path Scratch(const std::string& what) {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
           ("tw-island-bench-" + std::to_string(::getpid()) + "-" + what);
}

Json Vec(float x, float y, float z) {
    return Json::array({x, y, z});
}

Json Instance(const char* tmpl, std::string name, Json position) {
    return Json{{"template", tmpl}, {"name", std::move(name)}, {"position", std::move(position)}};
}

// The Graveyard scene with its island replaced by `tiles` generated tiles; the floor grows to
// hold them and the road moves past their east edge.
Json IslandScene(const Json& graveyard, int tiles) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(tiles))));
    Json scene = graveyard;
    Json land = Json::array();
    int building = tiles;  // unlock keys of tiles and buildings share one numbering
    int grave = 0;
    for (int i = 0; i < tiles; ++i) {
        const float x = kSpacing * static_cast<float>(i % side);
        const float z = kSpacing * static_cast<float>(i / side);
        const std::string name = "Land_" + std::to_string(i);
        // Two of every three tiles open; the closed ones wait for their price like a level's.
        Json unlock = {{"autoUnlock", i % 3 != 2}, {"unlockKey", name}, {"index", i}};
        Json tile = Instance("templates/world/Land", name, Vec(x, 0, z));
        tile["set"] = {{"UnlockablePlatformController", unlock}};
        Json children = Json::array();
        auto machine = [&](const char* tmpl, Json at) {
            const std::string key = "Building_" + std::to_string(building);
            Json m = Instance(tmpl, key, std::move(at));
            m["set"] = {{"UnlockableController",
                         {{"autoUnlock", true}, {"unlockKey", key}, {"index", building}}}};
            ++building;
            children.push_back(std::move(m));
        };
        switch (i % 8) {
            case 2:
                machine("templates/production/Sawmill", Vec(-5, 0, 5));
                machine("templates/production/Stonemason", Vec(5, 0, 5));
                break;
            case 4:
                machine("templates/production/CoffinWorkshop", Vec(6, 0, 4));
                break;
            case 5:
            case 7:
                tile["set"]["PlatformController"] = {{"isHole", true}};
                for (float gz : {-4.0f, 3.0f}) {
                    Json g = Instance("templates/graves/Grave",
                                      name + "_Grave_" + std::to_string(grave), Vec(3, -5, gz));
                    g["set"] = {{"GraveController", {{"index", grave}}}};
                    ++grave;
                    children.push_back(std::move(g));
                }
                break;
            default:
                children.push_back(Instance("templates/nodes/WoodNode", "Tree 1", Vec(-6, 0, -1)));
                children.push_back(Instance("templates/nodes/WoodNode", "Tree 2", Vec(-6, 0, 4)));
                children.push_back(Instance("templates/nodes/StoneNode", "Rock", Vec(6, 0, -1)));
                children.push_back(Instance("templates/nodes/MarbleNode", "Marble", Vec(6, 0, 4)));
                break;
        }
        tile["children"] = std::move(children);
        land.push_back(std::move(tile));
    }
    const float extent = kSpacing * static_cast<float>(side);
    for (Json& o : scene["objects"]) {
        const std::string name = o.value("name", "");
        if (name == "Island")
            o["children"] = land;
        else if (name == "Floor") {
            o["position"] = Vec(extent / 2 - kSpacing / 2, -0.5f, extent / 2 - kSpacing / 2);
            o["components"][0]["size"] = Vec(extent, 1, extent);
        } else if (name == "Road")
            o["position"] = Vec(extent - 2 * kSpacing, 0, 0);
    }
    return scene;
}

// A copy of the level data with the generated scenes added, so they load by name through the
// scene loader like any shipped scene.
class Assets {
public:
    Assets() : root_(Scratch("assets")) {
        std::filesystem::copy(TW_SOURCE_ASSET_DIR, root_, std::filesystem::copy_options::recursive);
        auto bytes = tw::ReadWholeFile(root_ / "scenes" / "Graveyard.json", 1 << 20);
        if (bytes)
            graveyard_ = Json::parse(bytes->begin(), bytes->end());
    }
    ~Assets() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // The scene name of an island of `tiles` tiles, written on first use.
    std::string Island(int tiles) {
        const std::string name = "GeneratedIsland" + std::to_string(tiles);
        const auto file = root_ / "scenes" / (name + ".json");
        if (!std::filesystem::exists(file))
            std::ofstream(file) << IslandScene(graveyard_, tiles).dump();
        return name;
    }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    Json graveyard_;
};

Assets& SharedAssets() {
    static Assets assets;
    return assets;
}

struct Game {
    std::filesystem::path data;
    std::unique_ptr<tw::World> world;
    std::string error;

    explicit Game(const std::filesystem::path& assetRoot, const std::string& what)
        : data(Scratch(what)) {
        std::filesystem::create_directories(data);
        tw::WorldSettings s;
        s.assetRoot = assetRoot;
        s.dataRoot = data;
        world = std::make_unique<tw::World>(s);
    }
    ~Game() {
        if (world)
            world->System<tw::Storage>().Flush();
        world.reset();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    bool Load(const std::string& scene) {
        if (tw::Status s = world->LoadSceneNow(scene); !s) {
            error = s.error();
            return false;
        }
        world->Frame(kFrame);
        return true;
    }
};

void Counts(benchmark::State& state, tw::World& world) {
    state.counters["components"] = static_cast<double>(world.liveComponentCount());
    state.counters["colliders"] = static_cast<double>(world.System<tw::Physics>().colliderCount());
    state.counters["tweens"] = static_cast<double>(world.System<tw::Tweens>().liveCount());
    state.counters["updates"] =
        static_cast<double>(world.hookListSize(tw::World::Hook::Update) +
                            world.hookListSize(tw::World::Hook::LateUpdate) +
                            world.hookListSize(tw::World::Hook::FixedUpdate));
    state.counters["routines"] = static_cast<double>(world.liveRoutineCount());
}

void StartUp(benchmark::State& state, const std::filesystem::path& assets,
             const std::string& scene) {
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<Game>(assets, "startup");
        state.ResumeTiming();
        const bool ok = game->Load(scene);
        state.PauseTiming();
        if (!ok) {
            state.SkipWithError(game->error.c_str());
            break;
        }
        Counts(state, *game->world);
        game.reset();
        state.ResumeTiming();
    }
}

// `tiles` > 0 adds the frame's cost per tile: the median frame over the tile count.
void Frames(benchmark::State& state, const std::filesystem::path& assets, const std::string& scene,
            int tiles = 0) {
    Game game(assets, "frame");
    if (!game.Load(scene)) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    for (int i = 0; i < 120; ++i)
        game.world->Frame(kFrame);
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        MeasuredFrame(*game.world);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["p50_ms"] = ms[ms.size() / 2];
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        if (tiles > 0)
            state.counters["p50_us_per_tile"] = ms[ms.size() / 2] * 1000 / tiles;
    }
    Counts(state, *game.world);
}

void BM_IslandStartUp(benchmark::State& state) {
    auto& a = SharedAssets();
    StartUp(state, a.root(), a.Island(static_cast<int>(state.range(0))));
}
void BM_IslandFrame(benchmark::State& state) {
    auto& a = SharedAssets();
    const int tiles = static_cast<int>(state.range(0));
    Frames(state, a.root(), a.Island(tiles), tiles);
}
void BM_GraveyardStartUp(benchmark::State& state) {
    StartUp(state, TW_SOURCE_ASSET_DIR, "Graveyard");
}
void BM_GraveyardFrame(benchmark::State& state) {
    Frames(state, TW_SOURCE_ASSET_DIR, "Graveyard");
}

// Frames measured per run; TW_BENCH_FRAMES=50 keeps a callgrind run short.
int MeasuredFrames(int fallback) {
    const char* v = std::getenv("TW_BENCH_FRAMES");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

}  // namespace

void MeasuredFrame(tw::World& world) {
    world.Frame(kFrame);
}

BENCHMARK(BM_GraveyardStartUp)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_GraveyardFrame)->Unit(benchmark::kMicrosecond)->Iterations(MeasuredFrames(1200));
BENCHMARK(BM_IslandStartUp)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    // A load is long and the machine's speed moves it by a third from run to run: the median
    // of five runs of three steadies the 1,600 against 400 ratio.
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_IslandFrame)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1600)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(MeasuredFrames(600));

// Repetitions of the sizes run interleaved at random unless the command line says otherwise:
// the machine's speed drifts over a run, and all of 400 before all of 1,600 would put that
// drift into their ratio.
int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    const bool given = std::any_of(args.begin(), args.end(), [](const char* a) {
        return std::string_view(a).starts_with("--benchmark_enable_random_interleaving");
    });
    if (!given)
        args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
