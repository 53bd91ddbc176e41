// Graves on two tiles (tests/data/assets/scenes/graves/Graves.json): on Land_0 two graves
// named "Grave" (indices 0 and 1) and one named "Lone" (index 2), on Land_1 a grave without
// tombstone dug 30 per hit, and a grave with no unlockable above it. The worker stands far
// away; tests set its dig flag and call the grave as the worker's dig animation would. The
// world can be closed and opened again on the same data folder, as a player restarting.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/flow/GameDataController.h"
#include "game/graves/GraveController.h"
#include "game/graves/GravePayouts.h"
#include "game/player/PlayerController.h"
#include "game/state/SaveFormat.h"
#include "platform/storage/Storage.h"
#include "support/SceneFixture.h"

namespace tw::test {

class GraveFixture : public ::testing::Test {
protected:
    void SetUp() override { Open(); }

    void Open() {
        WorldSettings s;
        s.assetRoot = TestAssetRoot();
        s.dataRoot = data.path();
        w = std::make_unique<World>(s);
        Status st = w->LoadSceneNow("graves/Graves");
        ASSERT_TRUE(st.ok()) << st.error();
        worker = PlayerController::instance.get();
        ASSERT_NE(worker, nullptr);
        Frames(1);
    }
    /// The player closes the game (every requested save reaches the disk) and starts again.
    void Restart() {
        w->System<Storage>().Flush();
        w.reset();
        Open();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            w->Frame(1.0f / 60.0f);
    }
    void Step(double seconds) { Frames(static_cast<int>(seconds * 60.0 + 0.5)); }

    GraveController& Grave(const std::string& path) {
        GameObject* o = w->Find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o->GetComponent<GraveController>();
    }
    /// The first of the two same-named graves on Land_0.
    GraveController& First() { return Grave("/Island/Land_0/Grave"); }
    GraveController& Plain() { return Grave("/Island/Land_1/Plain"); }

    /// One counted shovel hit, as the worker's dig animation gives it.
    void Hit(GraveController& g) {
        worker->digging = true;
        g.HitShovel(worker, nullptr);
    }

    /// The grave's file as it is on disk now, or nothing.
    std::optional<SaveGraveRecord> File(const std::string& key) {
        w->System<Storage>().Flush();
        auto bytes = w->System<Storage>().folder().Read("/" + key + ".save");
        if (!bytes)
            return std::nullopt;
        auto r = DecodeSaveGrave(bytes.value());
        EXPECT_TRUE(r.ok()) << r.error();
        return r ? std::optional<SaveGraveRecord>(r.value()) : std::nullopt;
    }
    void Store(const std::string& key, SaveGraveRecord r) {
        ASSERT_TRUE(w->System<Storage>().folder().Write("/" + key + ".save", EncodeSaveGrave(r)));
    }

    int32_t Coins() const {
        return GameDataController::Instance->GameData.GetMaterialCount(MaterialType::Coin);
    }

    TempFolder data;
    std::unique_ptr<World> w;
    PlayerController* worker = nullptr;
};

}  // namespace tw::test
