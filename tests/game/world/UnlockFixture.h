// A small island of unlockables for the payment, blocker and chest scenarios
// (tests/data/assets/scenes/UnlockFixture.json): a shop with a payment area, a gate held by
// the shop and by a guidance item, a tutorial building held by the guidance item alone, a
// chest that gives the shovel, a worker and the level with its feedback sets. Runs can be
// restarted from the same data folder, as a player closing and reopening the game.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/player/PlayerController.h"
#include "game/state/SaveFormat.h"
#include "game/world/UnlockController.h"
#include "game/world/UnlockableController.h"
#include "platform/kits/Kits.h"
#include "platform/physics/Physics.h"
#include "platform/storage/Storage.h"
#include "support/SceneFixture.h"

namespace tw::test {

/// Records the analytics calls, in order.
class RecordingAnalytics : public AnalyticsKit {
public:
    explicit RecordingAnalytics(Journal& journal) : journal_(journal) {}
    void Initialize() override {}
    void LevelComplete(int32_t level, int32_t attempt) override {
        journal_.Add("level " + std::to_string(level) + " attempt " + std::to_string(attempt));
    }
    void ProgressionComplete(const std::string& progression) override {
        journal_.Add("progression " + progression);
    }

private:
    Journal& journal_;
};

class UnlockFixture : public ::testing::Test {
protected:
    /// Loads the scene and runs the tile registry's start-up pass (SetUnlock on every
    /// unlockable in hierarchy order); `beforeStartUp` may change level data first, as a
    /// designer's edit would. Then the first frame opens the play gate.
    void Start(const std::function<void()>& beforeStartUp = {}) {
        WorldSettings s;
        s.assetRoot = TestAssetRoot();
        s.dataRoot = data.path();
        world.reset();
        world = std::make_unique<World>(s);
        ASSERT_TRUE(world->LoadSceneNow("UnlockFixture").ok()) << world->sceneLoadError();
        world->System<Kits>().Replace(std::make_unique<RecordingAnalytics>(analytics));
        gdc = GameDataController::Instance.get();
        worker = PlayerController::instance.get();
        ASSERT_NE(gdc, nullptr);
        ASSERT_NE(worker, nullptr);
        if (beforeStartUp)
            beforeStartUp();
        for (UnlockableController* u : world->FindObjectsOfType<UnlockableController>())
            u->SetUnlock();
        Frames(1);
        ASSERT_TRUE(LevelController::instance->playing);
    }
    /// The game quits and starts again from the same data folder.
    void Restart(const std::function<void()>& beforeStartUp = {}) {
        world->System<Storage>().Flush();
        analytics.Clear();
        Start(beforeStartUp);
    }
    /// A new player: every save file gone (the run in memory is left as it is).
    void WipeData() {
        if (world)
            world->System<Storage>().Flush();
        for (const auto& entry : std::filesystem::directory_iterator(data.path()))
            std::filesystem::remove_all(entry.path());
        analytics.Clear();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world->Frame(1.0f / 60.0f);
    }
    void Step(double seconds) { Frames(static_cast<int>(seconds * 60.0 + 0.5)); }

    UnlockableController& U(const char* path) {
        return *world->Find(path)->GetComponent<UnlockableController>();
    }
    UnlockController& Area(const char* unlockable) {
        return *world->Find(unlockable)->GetComponentInChildren<UnlockController>(true);
    }
    const RawMaterial* Mat(const char* path) {
        return world->assets().Load<RawMaterial>(path).value();
    }
    int32_t Owned(MaterialType m) const { return gdc->GameData.GetMaterialCount(m); }
    void Give(MaterialType m, int32_t n) { gdc->GameData.SetMaterial(m, n); }

    /// Puts the worker in the payment area of `unlockable` and runs the frames until the
    /// first payment step has been taken (the start delay is the unlockable's).
    void EnterAndWaitForFirstPayment(const char* unlockable, MaterialType paidWith) {
        EnterArea(unlockable);
        const int32_t before = Owned(paidWith);
        for (int i = 0; i < 200 && Owned(paidWith) == before; ++i)
            Frames(1);
        ASSERT_NE(Owned(paidWith), before) << "nothing was paid";
    }
    void EnterArea(const char* unlockable) {
        worker->transform().SetPosition(Area(unlockable).transform().position());
        Frames(2);  // at least one physics step brings the trigger notice
        ASSERT_TRUE(Area(unlockable).inArea);
    }
    void LeaveArea(const char* unlockable) {
        worker->transform().SetPosition(Vec3(0, 0, -30));
        Frames(2);
        ASSERT_FALSE(Area(unlockable).inArea);
    }

    /// The unlockable's record as the save file holds it.
    SavedGameRecord OnDisk(const std::string& key) {
        Storage& storage = world->System<Storage>();
        storage.Flush();
        auto bytes = storage.folder().Read("/" + key + ".save");
        EXPECT_TRUE(bytes.ok()) << bytes.error();
        if (!bytes)
            return {};
        auto record = DecodeSavedGame(bytes.value());
        EXPECT_TRUE(record.ok()) << record.error();
        return record ? record.value() : SavedGameRecord{};
    }
    Models::GameData GameOnDisk() {
        Storage& storage = world->System<Storage>();
        storage.Flush();
        auto bytes = storage.folder().Read(GameDataController::kSaveName);
        EXPECT_TRUE(bytes.ok()) << bytes.error();
        if (!bytes)
            return {};
        auto record = DecodeGameData(bytes.value());
        EXPECT_TRUE(record.ok()) << record.error();
        return record ? record.value() : Models::GameData{};
    }
    /// Writes an unlockable's save file before the game starts.
    void WriteRecord(const std::string& key, SavedGameRecord record) {
        DataFolder folder(data.path());
        ASSERT_TRUE(folder.Write("/" + key + ".save", EncodeSavedGame(record)).ok());
    }

    TempFolder data;
    Journal analytics;
    std::unique_ptr<World> world;
    GameDataController* gdc = nullptr;
    PlayerController* worker = nullptr;
};

}  // namespace tw::test
