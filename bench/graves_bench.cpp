// Cost of the Graveyard demo's frames: an idle frame of the whole scene (traffic, boats,
// machines, loose coins, the worker standing), and one coffin lowered into a dug grave from
// its first step to its end, which saves the grave's file at the start, after each of its 19
// passes and at the end, with and without waiting for those saves to reach the device.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchSupport.h"
#include "game/graves/GraveController.h"
#include "game/player/PlayerController.h"
#include "platform/core/World.h"
#include "platform/storage/Storage.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::filesystem::path BenchFolder() {
    return tw::bench::BenchFolder("graves");
}

class Graveyard {
public:
    explicit Graveyard(const std::filesystem::path& data) : world_(Settings(data)) {
        if (tw::Status s = world_.LoadSceneNow("Graveyard"); !s) {
            error_ = s.error();
            return;
        }
        for (int i = 0; i < 120; ++i)
            world_.Frame(kFrame);
        world_.System<tw::Storage>().Flush();
    }
    tw::World& world() { return world_; }
    const std::string& error() const { return error_; }

private:
    static tw::WorldSettings Settings(const std::filesystem::path& data) {
        return tw::bench::GameSettings(data);
    }
    tw::World world_;
    std::string error_;
};

void BM_GraveyardIdleFrame(benchmark::State& state) {
    const std::filesystem::path root = BenchFolder();
    {
        Graveyard g(root);
        if (!g.error().empty()) {
            state.SkipWithError(g.error().c_str());
        } else {
            for (auto _ : state)
                g.world().Frame(kFrame);
        }
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_GraveyardIdleFrame)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

void RunCoffinDrops(benchmark::State& state, bool untilOnDisk) {
    const std::filesystem::path root = BenchFolder();
    {
        Graveyard g(root);
        tw::GameObject* obj = g.world().Find("/Island/Land_3/Grave_0");
        tw::PlayerController* worker = tw::PlayerController::instance.get();
        if (!g.error().empty() || !obj || !worker) {
            state.SkipWithError(g.error().empty() ? "no grave or worker" : g.error().c_str());
        } else {
            auto& grave = *obj->GetComponent<tw::GraveController>();
            int64_t frames = 0;
            for (auto _ : state) {
                grave.currentProgress = grave.maxProgress;
                grave.savedGame = {tw::GraveState::digged, grave.maxProgress};
                worker->StartCoroutine(grave.DropCoffin(0));
                while (grave.coffinProgress) {
                    g.world().Frame(kFrame);
                    ++frames;
                }
                if (untilOnDisk)
                    g.world().System<tw::Storage>().Flush();
            }
            state.counters["frames"] =
                benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
        }
    }
    std::filesystem::remove_all(root);
}

void BM_CoffinDrop(benchmark::State& state) {
    RunCoffinDrops(state, false);
}
BENCHMARK(BM_CoffinDrop)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

void BM_CoffinDropUntilSaved(benchmark::State& state) {
    RunCoffinDrops(state, true);
}
BENCHMARK(BM_CoffinDropUntilSaved)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
