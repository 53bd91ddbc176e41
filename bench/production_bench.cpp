// Cost of one frame in which the worker stands in a machine's drop area: the game's frame
// with the drop (about every 0.1 s), its flow icons and HUD refreshes, and its saves (the
// game record after every ledger change; for a timed machine also its small queue file,
// which keeps paid productions across a restart). Instant sawmill against timed
// stonemason shows what the queue file costs; each also until its saves are on the device.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchSupport.h"
#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/player/PlayerController.h"
#include "game/production/MachineController.h"
#include "game/world/UnlockableController.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Assets.h"
#include "platform/storage/Storage.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A level with one open machine and the worker standing in its drop area with source
// material for billions of drops; the pile has no limit, so every drop is paid.
class FeedingLevel {
public:
    FeedingLevel(const std::filesystem::path& data, const char* machine) : world_(Settings(data)) {
        auto& assets = world_.assets();
        tw::GameObject& gameData = world_.CreateObject("GameData");
        auto& gdc = gameData.AddComponent<tw::GameDataController>();
        for (const char* m :
             {"materials/Wood", "materials/Stone", "materials/Lumber", "materials/TombStone"})
            gdc.materials.push_back(assets.Load<tw::RawMaterial>(m).value());
        gdc.LoadGame();

        tw::GameObject& level = world_.CreateObject("Level");
        auto& worker = world_.CreateObject("Worker");
        worker.tag = "Player";
        worker.SetLayer(tw::NameToLayer("Player"));
        worker.SetLocalPosition(tw::Vec3(0, 0, -30));
        worker.AddComponent<tw::Rigidbody>().useGravity = false;
        worker.AddComponent<tw::CapsuleCollider>().SetCenter(tw::Vec3(0, 1, 0));
        worker.AddComponent<tw::PlayerController>();
        level.AddComponent<tw::UIController>();
        level.AddComponent<tw::LevelController>();

        tw::GameObject& building =
            world_.Instantiate(*assets.LoadTemplate(machine).value(), tw::Vec3(0), tw::Identity());
        auto& m = *building.GetComponent<tw::MachineController>();
        m.maxSize = -1;
        auto& unlockable = *building.GetComponent<tw::UnlockableController>();
        unlockable.unlockKey = "Building_0";
        unlockable.Unlock(false);
        for (const tw::RawMaterial* mat : gdc.materials)
            gdc.GameData.SetMaterial(mat->type, 2000000000);

        world_.Frame(kFrame);
        worker.SetPosition(building.Find("Open/DropArea")->position());
        for (int i = 0; i < 120; ++i)
            world_.Frame(kFrame);
        world_.System<tw::Storage>().Flush();
        if (gdc.GameData.GetMaterialCount(m.source->type) == 2000000000)
            error_ = "the worker is not paying";
    }

    tw::World& world() { return world_; }
    const char* error() const { return error_; }

private:
    static tw::WorldSettings Settings(const std::filesystem::path& data) {
        return tw::bench::GameSettings(data);
    }
    tw::World world_;
    const char* error_ = nullptr;
};

std::filesystem::path BenchFolder() {
    return tw::bench::BenchFolder("production");
}

void RunFeedingFrames(benchmark::State& state, const char* machine, bool untilOnDisk) {
    const std::filesystem::path root = BenchFolder();
    {
        FeedingLevel level(root, machine);
        if (level.error()) {
            state.SkipWithError(level.error());
        } else {
            for (auto _ : state) {
                level.world().Frame(kFrame);
                if (untilOnDisk)
                    level.world().System<tw::Storage>().Flush();
            }
        }
    }
    std::filesystem::remove_all(root);
}

void BM_FeedingInstantMachine(benchmark::State& state) {
    RunFeedingFrames(state, "templates/production/Sawmill", false);
}
BENCHMARK(BM_FeedingInstantMachine)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

void BM_FeedingInstantMachineUntilSaved(benchmark::State& state) {
    RunFeedingFrames(state, "templates/production/Sawmill", true);
}
BENCHMARK(BM_FeedingInstantMachineUntilSaved)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_FeedingTimedMachine(benchmark::State& state) {
    RunFeedingFrames(state, "templates/production/Stonemason", false);
}
BENCHMARK(BM_FeedingTimedMachine)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

void BM_FeedingTimedMachineUntilSaved(benchmark::State& state) {
    RunFeedingFrames(state, "templates/production/Stonemason", true);
}
BENCHMARK(BM_FeedingTimedMachineUntilSaved)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
