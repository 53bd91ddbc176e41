// The worker in a small yard (tests/data/assets/scenes/WorkerFixture.json): the level with its
// gate and work panel, a floor, and parked props (a tree in a marked group, a hammer rock, a
// grave, a low wall) that a test moves in front of the worker and switches on.
#pragma once

#include <gtest/gtest.h>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/player/PlayerController.h"
#include "platform/physics/Physics.h"
#include "support/SceneFixture.h"
#include "support/ScriptedPointer.h"

namespace tw::test {

class WorkerFixture : public SceneFixture {
protected:
    void SetUp() override {
        Status s = world.LoadSceneNow("WorkerFixture");
        ASSERT_TRUE(s.ok()) << s.error();
        worker = PlayerController::instance.get();
        ASSERT_NE(worker, nullptr);
        level = LevelController::instance.get();
        ASSERT_NE(level, nullptr);
        data = &GameDataController::Instance->GameData;
        animator = worker->GetComponent<Animator>();
        body = worker->GetComponent<Rigidbody>();
        Frames(1);  // first frame: the gate opens, the worker's Start runs
        // Nodes count their last hit from game time 0, so none is mineable before 0.5 s.
        Step(0.6);
    }

    GameObject& Prop(const char* path) { return *world.Find("/Props")->Find(path); }

    /// Switches a parked prop on at `position`.
    GameObject& Place(const char* path, Vec3 position) {
        GameObject& p = Prop(path);
        p.SetPosition(position);
        p.SetActive(true);
        world.System<Physics>().SyncTransforms();
        return p;
    }

    /// Runs frames until one with a physics step has run (at most three).
    void UntilPhysicsStep() {
        const uint64_t before = world.fixedStepCount();
        for (int i = 0; i < 3 && world.fixedStepCount() == before; ++i)
            Frames(1);
        ASSERT_GT(world.fixedStepCount(), before);
    }

    MaterialController& Spawn(const char* itemTemplate) {
        auto t = world.assets().LoadTemplate(itemTemplate);
        EXPECT_TRUE(t.ok()) << t.error();
        return *world.Instantiate(*t.value(), Vec3(0, 0, 5), Identity())
                    .GetComponent<MaterialController>();
    }

    GameObject& Tool(const char* name) { return *worker->transform().Find("Hand")->Find(name); }

    PlayerController* worker = nullptr;
    LevelController* level = nullptr;
    Models::GameData* data = nullptr;
    Animator* animator = nullptr;
    Rigidbody* body = nullptr;
    ScriptedPointer finger{world};
};

}  // namespace tw::test
