// The world visits a component only for the per-frame hooks its class has, and still calls
// every hook a class has, in creation order, whatever classes came before it.
#include <gtest/gtest.h>

#include "platform/core/World.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

std::vector<std::string>* g_calls = nullptr;

// Has no per-frame hooks at all: a prop, a collider holder.
class Inert : public Component {};

// Only updates.
class Ticker : public Component {
public:
    explicit Ticker(std::string n = "t") : name(std::move(n)) {}
    std::string name;
    void Update() override {
        if (g_calls)
            g_calls->push_back(name + ".Update");
    }
};

// Derives from a class without hooks and adds the late update: the base class being known
// as hookless must not hide the derived class's own hook.
class LateFromInert : public Inert {
public:
    void LateUpdate() override {
        if (g_calls)
            g_calls->push_back("late.LateUpdate");
    }
};

class HookListTest : public SceneFixture {
protected:
    HookListTest() { g_calls = &calls; }
    ~HookListTest() override { g_calls = nullptr; }
    std::vector<std::string> calls;
};

TEST_F(HookListTest, HooklessComponentsLeaveTheListsAfterTheirFirstFrame) {
    for (int i = 0; i < 100; ++i)
        world.CreateObject("prop").AddComponent<Inert>();
    world.CreateObject("ticker").AddComponent<Ticker>();
    Frames(2);
    EXPECT_EQ(world.hookListSize(World::Hook::Update), 1u);
    EXPECT_EQ(world.hookListSize(World::Hook::LateUpdate), 0u);
    EXPECT_EQ(world.hookListSize(World::Hook::FixedUpdate), 0u);
    // A new component of a class already known to be hookless never joins.
    world.CreateObject("late prop").AddComponent<Inert>();
    EXPECT_EQ(world.hookListSize(World::Hook::Update), 1u);
    EXPECT_EQ(world.liveComponentCount(), 102u);
}

TEST_F(HookListTest, ClassesWithHooksAreCalledInCreationOrder) {
    world.CreateObject("a").AddComponent<Inert>();
    world.CreateObject("b").AddComponent<Ticker>("b");
    world.CreateObject("c").AddComponent<LateFromInert>();
    world.CreateObject("d").AddComponent<Ticker>("d");
    Frames(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"b.Update", "d.Update", "late.LateUpdate",
                                               "b.Update", "d.Update", "late.LateUpdate"}));
    EXPECT_EQ(world.hookListSize(World::Hook::LateUpdate), 1u);
}

TEST_F(HookListTest, RemovedComponentsAreNoLongerCounted) {
    auto& a = world.CreateObject("a");
    a.AddComponent<Ticker>();
    auto& b = world.CreateObject("b");
    b.AddComponent<Ticker>();
    Frames(1);
    world.Destroy(&a);
    Frames(1);
    EXPECT_EQ(world.hookListSize(World::Hook::Update), 1u);
    EXPECT_EQ(world.liveComponentCount(), 1u);
}

}  // namespace
}  // namespace tw::test
