// The shipped island in a headless world on the default phone screen (1080 x 1920), saving
// into a fresh folder: the harness of the tests that walk the worker about it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/player/PlayerController.h"
#include "game/world/UnlockableController.h"
#include "platform/physics/Rigidbody.h"
#include "support/SceneFixture.h"

namespace tw::test {

class ShippedIsland : public testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60;

    void SetUp() override {
        WorldSettings s;
        s.assetRoot = GameAssetRoot();
        s.dataRoot = data.path();
        world = std::make_unique<World>(s);
        world->screenWidth = 1080;
        world->screenHeight = 1920;
        Status loaded = world->LoadSceneNow("Scenes/Concept/Concept6");
        ASSERT_TRUE(loaded.ok()) << loaded.error();
    }

    /// The unlockable keyed `key`, or null.
    UnlockableController* Unlockable(const std::string& key) {
        for (auto* u : world->FindObjectsOfType<UnlockableController>(true))
            if (u->unlockKey == key)
                return u;
        return nullptr;
    }

    /// Opens `key` as a finished purchase does, without its show.
    void Open(const std::string& key) {
        UnlockableController* u = Unlockable(key);
        ASSERT_NE(u, nullptr) << key;
        u->Unlock(false);
    }

    /// Sets the worker down at `at`, at rest.
    void PutWorker(Vec3 at) {
        ASSERT_TRUE(PlayerController::instance);
        PlayerController& worker = *PlayerController::instance;
        worker.transform().SetPosition(at);
        if (auto* body = worker.GetComponent<Rigidbody>()) {
            body->MovePosition(at);
            body->SetVelocity(Vec3(0));
        }
    }

    TempFolder data;
    std::unique_ptr<World> world;
};

}  // namespace tw::test
