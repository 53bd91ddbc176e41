// Cost of one frame in which the worker pays at a payment area: the game's frame with one
// payment step, its tag, ring and HUD updates, and its saves (the unlockable's record, then
// the game record twice, as the HUD saves after each of its calls). Measured twice: the frame
// as the player waits for it, and the frame until its saves are on the device.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "bench/BenchSupport.h"
#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/player/PlayerController.h"
#include "game/world/UnlockController.h"
#include "game/world/UnlockableController.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/storage/Storage.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A level with the worker standing in a shop's payment area, already past the start delay.
// The price and the coins last for billions of frames at one coin a frame.
class PayingLevel {
public:
    explicit PayingLevel(const std::filesystem::path& data) : world_(Settings(data)) {
        const tw::RawMaterial* coin =
            world_.assets().Load<tw::RawMaterial>("materials/Coin").value();
        tw::GameObject& gameData = world_.CreateObject("GameData");
        auto& gdc = gameData.AddComponent<tw::GameDataController>();
        gdc.materials = {coin};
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

        tw::GameObject& shop = world_.CreateObject("Shop");
        shop_ = &shop.AddComponent<tw::UnlockableController>();
        shop_->unlockType = tw::UnlockableController::UnlockType::Building;
        shop_->unlockKey = "Building_0";
        shop_->priceForUnlocks = {{coin, 2000000000}};
        area_ =
            &world_
                 .Instantiate(*world_.assets().LoadTemplate("templates/world/PaymentArea").value(),
                              &shop)
                 .GetComponent<tw::UnlockController>()
                 ->gameObject();
        area_->GetComponent<tw::UnlockController>()->unlockDuration = 1e9f;
        shop_->SetUnlock();
        gdc.GameData.SetMaterial(coin->type, 2000000000);

        world_.Frame(kFrame);
        worker.SetPosition(area_->position());
        for (int i = 0; i < 120; ++i)
            world_.Frame(kFrame);
        world_.System<tw::Storage>().Flush();
        if (shop_->GetPaidPrice(coin) == 0)
            error_ = "the worker is not paying";
    }

    tw::World& world() { return world_; }
    const char* error() const { return error_; }

private:
    static tw::WorldSettings Settings(const std::filesystem::path& data) {
        return tw::bench::GameSettings(data);
    }
    tw::World world_;
    tw::UnlockableController* shop_ = nullptr;
    tw::GameObject* area_ = nullptr;
    const char* error_ = nullptr;
};

std::filesystem::path BenchFolder() {
    return tw::bench::BenchFolder("unlock");
}

void RunPayingFrames(benchmark::State& state, bool untilOnDisk) {
    const std::filesystem::path root = BenchFolder();
    {
        PayingLevel level(root);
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

// The frame as the player waits for it: saves are asked for, and done as Storage does them.
void BM_PayingFrame(benchmark::State& state) {
    RunPayingFrames(state, false);
}
BENCHMARK(BM_PayingFrame)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

// The same frame until both records are on the device.
void BM_PayingFrameUntilSaved(benchmark::State& state) {
    RunPayingFrames(state, true);
}
BENCHMARK(BM_PayingFrameUntilSaved)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
