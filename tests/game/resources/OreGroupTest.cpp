// Ore groups: members counted at creation (active ones only), depletions counted as events,
// the group's event raised once, and only code-added listeners removed.
#include <gtest/gtest.h>

#include "game/resources/ObjectController.h"
#include "game/resources/OreController.h"
#include "game/resources/OreGroupController.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// The fixture's group holds A directly and B and C one level down under Row, so membership has to
// reach below the direct children.
class OreGroupTest : public SceneFixture {
protected:
    void SetUp() override {
        Status s = world.LoadSceneNow("OreFixture");
        ASSERT_TRUE(s.ok()) << s.error();
        Frames(1);
        group = world.Find("/Group")->GetComponent<OreGroupController>();
        a = Ore("/Group/A");
        b = Ore("/Group/Row/B");
        c = Ore("/Group/Row/C");
    }
    OreController* Ore(const char* path) { return world.Find(path)->GetComponent<OreController>(); }
    // The scene binds events to these flag objects. A picked flag therefore shows that a binding
    // from the scene file ran, not just a listener added in code.
    bool Flag(const char* path) {
        return world.Find(path)->GetComponent<ObjectController>()->IsPicked();
    }

    OreGroupController* group = nullptr;
    OreController *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(OreGroupTest, CountsActiveMembersAndListensToEach) {
    EXPECT_EQ(group->allOreCount, 3) << "the inactive node is not a member";
    EXPECT_EQ(group->completedOreCount, 0);
    EXPECT_EQ(a->OnOutOfMaterial.listenerCount(), 2u) << "its scene binding and the group";
    EXPECT_EQ(b->OnOutOfMaterial.listenerCount(), 1u);
    GameObject* hidden = world.Find("/Group")->Find("Hidden");
    // The group skipped this node when it counted, and so must not listen to it either.
    EXPECT_EQ(hidden->GetComponent<OreController>()->OnOutOfMaterial.listenerCount(), 0u);
}

TEST_F(OreGroupTest, RepeatedDepletionsCountAndTheGroupFiresOnceAtTheThird) {
    int fired = 0, sawA = 0;
    group->OnAllCompleted.AddListener([&] { ++fired; });
    a->OnOutOfMaterial.AddListener([&] { ++sawA; });

    // Count 1 is the empty state, so a node of capacity 2 is depleted by a single hit.
    a->MineOneMaterial();  // 2 -> 1: depleted
    EXPECT_EQ(group->completedOreCount, 1);
    Step(1.1);  // regrows (1 s step) to full
    ASSERT_EQ(a->currentCapacity, 2);
    a->MineOneMaterial();  // depleted again: counts again
    EXPECT_EQ(group->completedOreCount, 2);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(Flag("/Flags/GroupDone"));

    // The third event completes the group although C is still full: events are counted, not
    // distinct nodes.
    b->MineOneMaterial();
    EXPECT_EQ(group->completedOreCount, 3);
    EXPECT_EQ(fired, 1) << "two of the three depletions came from the same node";
    EXPECT_TRUE(Flag("/Flags/GroupDone")) << "the scene binding ran";
    EXPECT_TRUE(group->completed());

    // Code listeners are gone, scene bindings stay, on the group and on the members.
    EXPECT_EQ(group->OnAllCompleted.listenerCount(), 1u);
    // On its own event the group drops every listener added in code, including this test's
    // counter. On the members it drops only its own, which is why the counter on A survives in the
    // next check.
    EXPECT_EQ(group->OnAllCompleted.persistentCount(), 1u);
    EXPECT_EQ(a->OnOutOfMaterial.listenerCount(), 2u) << "scene binding and this test's listener";
    EXPECT_EQ(b->OnOutOfMaterial.listenerCount(), 0u);
    EXPECT_EQ(c->OnOutOfMaterial.listenerCount(), 0u);

    // Nothing reaches the group any more; the member's other listeners still run.
    c->MineOneMaterial();
    // A has to regrow first, since a hit on a depleted node is refused and would raise no event.
    Step(1.1);
    a->MineOneMaterial();
    EXPECT_EQ(group->completedOreCount, 3);
    EXPECT_EQ(fired, 1);
    // Two depletions before the group fired and one after it.
    EXPECT_EQ(sawA, 3);
    EXPECT_TRUE(Flag("/Flags/MemberOut")) << "picked by each depletion, and it stays picked";
}

// The counterpart to counting only active nodes: detaching has to include members that are
// inactive at that moment. Otherwise C, once switched on again, would raise the count to 4.
TEST_F(OreGroupTest, AMemberInactiveWhenTheGroupFiresNoLongerReachesIt) {
    int fired = 0;
    group->OnAllCompleted.AddListener([&] { ++fired; });
    a->MineOneMaterial();
    b->MineOneMaterial();
    c->gameObject().SetActive(false);
    Step(1.1);
    // A's second depletion is the third event, after A and B once each, so the group fires while C
    // is inactive.
    a->MineOneMaterial();
    ASSERT_EQ(fired, 1);
    c->gameObject().SetActive(true);
    c->MineOneMaterial();
    EXPECT_EQ(group->completedOreCount, 3);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(c->OnOutOfMaterial.listenerCount(), 0u);
}

}  // namespace
}  // namespace tw::test
