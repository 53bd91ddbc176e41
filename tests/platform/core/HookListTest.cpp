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

// Sleeping parts of a level (closed tiles, hidden models, switched-off behaviours) cost a
// frame nothing; woken again they are called in their place in creation order.
TEST_F(HookListTest, OnlyEnabledComponentsOnActiveObjectsAreListedAndTheyKeepTheirOrder) {
    auto& a = world.CreateObject("a");
    a.AddComponent<Ticker>("a");
    auto& b = world.CreateObject("b");
    auto& bt = b.AddComponent<Ticker>("b");
    auto& c = world.CreateObject("c");
    c.AddComponent<Ticker>("c");
    auto& closed = world.CreateObject("closed");
    for (int i = 0; i < 50; ++i)
        world.CreateObject("part", &closed).AddComponent<Ticker>("part");
    closed.SetActive(false);
    Frames(1);
    EXPECT_EQ(world.hookListSize(World::Hook::Update), 3u);

    bt.SetEnabled(false);
    a.SetActive(false);
    Frames(1);
    EXPECT_EQ(world.hookListSize(World::Hook::Update), 1u);
    calls.clear();
    // Woken in the reverse order, called in the order they were made.
    bt.SetEnabled(true);
    a.SetActive(true);
    Frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Update", "b.Update", "c.Update"}));

    closed.SetActive(true);
    EXPECT_EQ(world.hookListSize(World::Hook::Update), 53u);
    world.Destroy(&closed);
    Frames(1);
    EXPECT_EQ(world.hookListSize(World::Hook::Update), 3u);
}

// Switched off and on between two walks, a component is listed once; removed before a walk
// of a hook it was waiting for (a frame without a physics step), it is never visited again.
TEST_F(HookListTest, ToggledAndRemovedBeforeTheNextWalk) {
    auto& a = world.CreateObject("a");
    auto& at = a.AddComponent<Ticker>("a");
    Frames(1);
    at.SetEnabled(false);
    at.SetEnabled(true);
    a.SetActive(false);
    a.SetActive(true);
    auto& gone = world.CreateObject("gone");
    gone.AddComponent<Ticker>("gone");
    world.Destroy(&gone);
    calls.clear();
    Frames(1, 0.001f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Update", "gone.Update"}));
    calls.clear();
    Frames(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Update", "a.Update"}));
    EXPECT_EQ(world.hookListSize(World::Hook::Update), 1u);
    EXPECT_EQ(world.hookListSize(World::Hook::FixedUpdate), 0u);
}

}  // namespace
}  // namespace tw::test
