// The production fixture (tests/data/assets/scenes/production/Machines.json): a sawmill
// (instant, 2 wood to 1 lumber), a mason (timed, 1 s an item, pile limit 3), a locked kiln
// (timed, 3 items by default), a coffin workshop (2 lumber and 1 corpse to a coffin) and a
// parked boat dock, with a worker standing far away. The world can be closed and opened
// again on the same data folder, as a player restarting the game.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/player/PlayerController.h"
#include "game/production/MachineController.h"
#include "game/production/ProductMachineController.h"
#include "platform/physics/Physics.h"
#include "platform/storage/Storage.h"
#include "support/SceneFixture.h"

namespace tw::test {

class ProductionFixture : public ::testing::Test {
protected:
    void SetUp() override { Open(); }

    void Open() {
        WorldSettings s;
        s.assetRoot = TestAssetRoot();
        s.dataRoot = data.path();
        w = std::make_unique<World>(s);
        Status st = w->LoadSceneNow("production/Machines");
        ASSERT_TRUE(st.ok()) << st.error();
        worker = PlayerController::instance.get();
        ASSERT_NE(worker, nullptr);
        ledger = &GameDataController::Instance->GameData;
        Frames(1);  // the level's first frame opens the play gate
    }
    /// The player closes the game (every requested save reaches the disk) and starts it again.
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

    /// An object by path ("/Dock/Corpses"), active or not.
    GameObject& Obj(const std::string& path) {
        const size_t slash = path.find('/', 1);
        const std::string root =
            path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
        GameObject* o = nullptr;
        for (GameObject* r : w->Roots())
            if (r->name == root && !o)
                o = r;
        if (o && slash != std::string::npos)
            o = o->Find(path.substr(slash + 1));
        if (!o)
            ADD_FAILURE() << "no object " << path;
        return *o;
    }
    MachineController& Converter(const char* name) {
        return *Obj(std::string("/") + name).GetComponent<MachineController>();
    }
    ProductMachineController& Workshop() {
        return *Obj("/Workshop").GetComponent<ProductMachineController>();
    }
    /// Moves the worker (a kinematic body) to stand at `path`'s position.
    void StandAt(const std::string& path) {
        worker->gameObject().SetPosition(Obj(path).position());
        w->System<Physics>().SyncTransforms();
    }
    void WalkAway() {
        worker->gameObject().SetPosition(Vec3(100, 0, 100));
        w->System<Physics>().SyncTransforms();
    }
    int32_t Count(MaterialType t) const { return ledger->GetMaterialCount(t); }
    void Set(MaterialType t, int32_t n) { ledger->SetMaterial(t, n); }
    /// Root objects named `name` (flow icons, boats) alive now.
    int Roots(const std::string& name) const {
        int n = 0;
        for (GameObject* r : w->Roots())
            n += r->name == name && !r->destroyPending();
        return n;
    }
    std::string Label(const char* path) { return Obj(path).GetComponent<Text>()->text; }

    TempFolder data;
    std::unique_ptr<World> w;
    PlayerController* worker = nullptr;
    Models::GameData* ledger = nullptr;
};

}  // namespace tw::test
