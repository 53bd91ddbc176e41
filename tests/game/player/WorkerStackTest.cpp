// The carried stack (capacity, jump targets, rest layout, hand goals), the pointer arrow of
// the waiting missions, and deliveries to a grave in front of the worker.
#include <gtest/gtest.h>

#include "platform/feedback/FeedbackPlayer.h"

#include "game/state/SaveFormat.h"
#include "platform/storage/Storage.h"
#include "tests/game/player/WorkerFixture.h"

namespace tw::test {
namespace {

using WorkerStackTest = WorkerFixture;

// The limit is compared with the count before the new item goes on, and it is inclusive. With
// `maxStackSize` at 15 an item is still taken while 15 are carried, which makes sixteen, and is
// refused once 16 are.
TEST_F(WorkerStackTest, SixteenItemsFitTheSeventeenthIsRefused) {
    ASSERT_EQ(worker->maxStackSize, 15);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(worker->StackMaterial(&Spawn("templates/worker/CrateItem"))) << i;
    MaterialController& extra = Spawn("templates/worker/CrateItem");
    EXPECT_FALSE(worker->StackMaterial(&extra));
    EXPECT_EQ(worker->stackedObjects.size(), 16u);
    EXPECT_EQ(extra.gameObject().parent(), nullptr) << "a refused item is left where it was";
    // This is the point the item was spawned at, so a refusal must not start a jump or move the
    // item in any other way.
    EXPECT_EQ(extra.gameObject().position(), Vec3(0, 0, 5));
}

TEST_F(WorkerStackTest, ItemsJumpToTheSumOfHeightsAndRestOneBottomHeightLower) {
    GameObject& area = *worker->stackArea;
    MaterialController& crate = Spawn("templates/worker/CrateItem");      // height 0.5
    MaterialController& stone = Spawn("templates/worker/TombStoneItem");  // 0.7
    // Three different heights make a wrong sum visible: a skipped item or a swapped order gives
    // another number in the checks below.
    MaterialController& coffin = Spawn("templates/worker/CoffinItem");    // 0.6

    ASSERT_TRUE(worker->StackMaterial(&crate));
    EXPECT_EQ(crate.gameObject().parent(), &area);
    Step(0.35);
    // A lone item jumps to 1 / 1.5, then the layout snaps it to the area's origin.
    EXPECT_EQ(crate.gameObject().localPosition, Vec3(0));

    ASSERT_TRUE(worker->StackMaterial(&stone));
    ASSERT_TRUE(worker->StackMaterial(&coffin));
    // Each jump targets the heights of every item so far, the new one included.
    Step(0.29);
    // Sampled just before the jumps end, hence the wide tolerance. The stone heads for 0.5 + 0.7 =
    // 1.2 and the coffin for 1.8, both counted from the area's origin.
    EXPECT_NEAR(stone.gameObject().localPosition.y, 0.5f + 0.7f, 0.05f);
    EXPECT_NEAR(coffin.gameObject().localPosition.y, 0.5f + 0.7f + 0.6f, 0.05f);
    Step(0.1);
    // At rest each item sits on the one below by its own height; the bottom's is not counted.
    EXPECT_EQ(crate.gameObject().localPosition, Vec3(0));
    // The layout then drops both by the crate's 0.5, the bottom item's height: the stone goes from
    // 1.2 to 0.7 and the coffin from 1.8 to 1.3.
    EXPECT_NEAR(stone.gameObject().localPosition.y, 0.7f, 1e-5);
    EXPECT_NEAR(coffin.gameObject().localPosition.y, 1.3f, 1e-5);
    EXPECT_LT(Angle(coffin.gameObject().localRotation, Identity()), 1e-3f);
    EXPECT_NEAR(coffin.gameObject().localScale.x, 1, 1e-5) << "the punch ends at rest";
}

TEST_F(WorkerStackTest, HandsReachForTheHandlesOnlyWhileTheStackIsCarriedAndShown) {
    Frames(1);
    EXPECT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::RightHand), 0) << "empty stack";
    worker->StackMaterial(&Spawn("templates/worker/CrateItem"));
    Frames(1);
    EXPECT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::RightHand), 1);
    EXPECT_EQ(animator->GetIKRotationWeight(AvatarIKGoal::LeftHand), 1);
    EXPECT_EQ(animator->GetIKPosition(AvatarIKGoal::RightHand), worker->rightHandle->position());
    EXPECT_EQ(animator->GetIKPosition(AvatarIKGoal::LeftHand), worker->leftHandle->position());
    // The turn of -90 degrees is applied on the right, so it is about the stack area's own z axis
    // and follows the worker as he turns.
    EXPECT_LT(Angle(animator->GetIKRotation(AvatarIKGoal::RightHand),
                    worker->stackArea->rotation() * Euler(0, 0, -90)),
              1e-3f);
    // The test takes no item off, so the weight must fall because the stack is hidden, not because
    // it is empty.
    worker->ToggleStack(false);
    Frames(1);
    EXPECT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::RightHand), 0) << "hidden stack";
}

class ArrowTest : public WorkerFixture {
protected:
    // Targets share one name, so tests keep the returned reference instead of looking a target up.
    GameObject& Target(Vec3 at) {
        GameObject& t = world.CreateObject("Target");
        t.SetPosition(at);
        return t;
    }
    GameObject& arrow() { return *worker->arrowObject; }
};

TEST_F(ArrowTest, ShownAndAimedOnlyBeyondEightUnits) {
    struct Case {
        Vec3 at;
        bool shown;
    };
    // The distance is measured on the ground plane and the limit itself is excluded. Height does
    // not count: {0, 30, 7.99} is over 31 units away yet hidden. The axes are combined, not tested
    // singly: {-6, 0, -6} is about 8.49 away and shown.
    const Case cases[] = {
        {{8, 0, 0}, false},     {{8.01f, 0, 0}, true}, {{0, 30, 7.99f}, false},
        {{0, -3, 8.01f}, true}, {{-6, 0, -6}, true},
    };
    GameObject& target = Target(Vec3(0));
    // The mission is added once and its target then moved, so the arrow has to read the target's
    // position anew in each frame.
    worker->AddWaitingMission(&target, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y << ", " << c.at.z);
        target.SetPosition(c.at);
        Frames(1);
        EXPECT_EQ(arrow().activeSelf(), c.shown);
        if (c.shown) {
            const Vec3 f = arrow().forward();
            EXPECT_NEAR(f.y, 0, 1e-4) << "aimed at the target's x and z at the arrow's height";
            // A dot product above 0.9999 allows an error of about 0.8 degrees.
            EXPECT_GT(glm::dot(f, Normalized(Vec3(c.at.x, 0, c.at.z))), 0.9999f);
        }
    }
}

TEST_F(ArrowTest, HiddenWhileWorkingAndTheFirstEntryRules) {
    // Both targets stand 20 units away, well past the limit of 8, so distance never explains a
    // hidden arrow in this test.
    GameObject& far = Target(Vec3(0, 0, 20));
    GameObject& other = Target(Vec3(20, 0, 0));
    worker->AddWaitingMission(&far, true);
    worker->AddWaitingMission(&other, false);  // to the front: the current one
    Frames(1);
    EXPECT_TRUE(arrow().activeSelf());
    EXPECT_NEAR(arrow().forward().x, 1, 1e-4);

    worker->climbing = true;
    Frames(1);
    EXPECT_FALSE(arrow().activeSelf()) << "hidden while the worker is busy";
    worker->climbing = false;

    // The current target removed from the scene drops out; the next is current a frame later.
    world.Destroy(&other);
    Frames(1);  // removed at the end of this frame
    Frames(1);
    // The frame that drops the dead entry leaves the arrow hidden, and the following frame aims it
    // at `far`. Code that reads the arrow right after a target vanishes must allow for this gap.
    EXPECT_EQ(worker->waitingMissions.size(), 1u);
    EXPECT_FALSE(arrow().activeSelf());
    Frames(1);
    EXPECT_TRUE(arrow().activeSelf());
    EXPECT_NEAR(arrow().forward().z, 1, 1e-4);

    worker->RemoveWaitingMission(&far);
    Frames(1);
    EXPECT_TRUE(worker->waitingMissions.empty());
    EXPECT_FALSE(arrow().activeSelf());
}

class DeliveryTest : public WorkerFixture {
protected:
    void SetUp() override {
        WorkerFixture::SetUp();
        // The grave stands 4 units ahead: the worker is not inside its trigger.
        grave = Place("Grave", Vec3(0, -5, 4)).GetComponent<GraveController>();
        // Full progress means nothing is left to dig. A grave in the `digged` state still takes no
        // coffin below that, so without this line the deliveries would not start.
        grave->currentProgress = grave->maxProgress;
        // These counts are set by hand, apart from the items on the stack. A delivery takes one
        // off the matching count, so the coffins go from 2 to 1.
        data->SetMaterial(MaterialType::Coffin, 2);
        data->SetMaterial(MaterialType::TombStone, 1);
    }
    // Decodes what was really written to storage, so a test can tell a saved change from one made
    // only in memory.
    Models::GameData Saved() {
        auto bytes = world.System<Storage>().folder().Read(GameDataController::kSaveName);
        EXPECT_TRUE(bytes.ok()) << bytes.error();
        return DecodeGameData(bytes.value()).value();
    }
    GraveController* grave = nullptr;
};

TEST_F(DeliveryTest, DugGraveTakesTheTopmostCoffinAndTheStackClosesUp) {
    MaterialController& lower = Spawn("templates/worker/CoffinItem");
    MaterialController& stone = Spawn("templates/worker/TombStoneItem");
    MaterialController& upper = Spawn("templates/worker/CoffinItem");
    for (MaterialController* m : {&lower, &stone, &upper})
        worker->StackMaterial(m);
    Step(0.4);  // settled
    // The state is set after the stack has settled, so the hand-over falls in the single frame
    // that follows.
    grave->savedGame.graveState = GraveState::digged;
    Frames(1);
    EXPECT_EQ(upper.gameObject().parent(), nullptr) << "the topmost coffin leaves";
    ASSERT_EQ(worker->stackedObjects.size(), 2u);
    EXPECT_EQ(worker->stackedObjects[0].get(), &lower);
    EXPECT_EQ(worker->stackedObjects[1].get(), &stone);
    // The lower coffin is the bottom item again and its 0.6 is not counted, which leaves the stone
    // at its own height.
    EXPECT_NEAR(stone.gameObject().localPosition.y, 0.7f, 1e-5) << "laid out again";
    EXPECT_EQ(grave->graveState(), GraveState::coffinCompleted) << "the grave moves on at once";
    EXPECT_TRUE(grave->coffinProgress);
    EXPECT_EQ(data->GetMaterialCount(MaterialType::Coffin), 1);
    EXPECT_EQ(Saved().GetMaterialCount(MaterialType::Coffin), 1);

    // While the coffin goes down no tombstone is taken, though the state allows one.
    grave->IncompleteGrave->SetActive(true);
    Frames(5);
    EXPECT_EQ(worker->stackedObjects.size(), 2u);

    // The coffin lands on the dug grave, lowered by 1 unit, after its 0.6 s jump.
    Step(0.7);
    EXPECT_NEAR(glm::length(upper.gameObject().position() - (grave->FullGrave->position() - kUp)),
                0, 1e-3);
    EXPECT_TRUE(upper.Alive()) << "the worker does not remove a coffin";
}

TEST_F(DeliveryTest, TombStoneGoesToACoffinedGraveAndIsRemovedAfterItsJump) {
    MaterialController& stone = Spawn("templates/worker/TombStoneItem");
    // The handle turns false once the component is gone and does not keep it alive. The plain
    // reference must not be used after the removal.
    Ref<MaterialController> ref(&stone);
    worker->StackMaterial(&stone);
    Step(0.4);
    grave->savedGame.graveState = GraveState::coffinCompleted;
    grave->IncompleteGrave->SetActive(true);
    Frames(1);
    EXPECT_TRUE(worker->stackedObjects.empty());
    EXPECT_EQ(grave->graveState(), GraveState::fullyCompleted);
    EXPECT_EQ(data->GetMaterialCount(MaterialType::TombStone), 0);
    // The two steps lie on either side of the removal: about 1.4 s after the drop the stone still
    // exists, at about 1.6 s it does not.
    Step(1.4);
    EXPECT_TRUE(ref) << "still flying";
    Step(0.2);
    EXPECT_FALSE(ref) << "removed 1.5 s after the drop";
}

/// Counts how often the level's item-drop feedback set is played (the level restarts a set
/// by switching its object off and on).
class PlayCounter : public Component {
public:
    int plays = 0;

protected:
    void OnEnable() override { ++plays; }
};

TEST_F(DeliveryTest, DeliveredItemsTurnToTheGraveAndTheDropIsFeltOneSecondLater) {
    GameObject& drop = world.CreateObject("ItemDrop");
    level->itemDropFeedbacks = Ref<FeedbackPlayer>(&drop.AddComponent<FeedbackPlayer>());
    // The counter sits on the same object as the feedback player, so switching that object off and
    // on calls its `OnEnable`.
    PlayCounter& played = drop.AddComponent<PlayCounter>();
    // Discards any count that came from adding the component.
    played.plays = 0;
    // The two models get different angles, so a delivery that reads the wrong one fails. The
    // coffin should end at 40 - 90 = -50 degrees, the tombstone at 25.
    grave->FullGrave->SetEulerAngles(Vec3(0, 40, 0));
    grave->GraveStone->SetEulerAngles(Vec3(0, 25, 0));

    // The coffin turns to the finished grave's angles less 90 degrees about the vertical.
    MaterialController& coffin = Spawn("templates/worker/CoffinItem");
    worker->StackMaterial(&coffin);
    Step(0.4);
    grave->savedGame.graveState = GraveState::digged;
    Frames(1);
    ASSERT_EQ(coffin.gameObject().parent(), nullptr);
    Step(0.95);
    EXPECT_EQ(played.plays, 0) << "not yet";
    Step(0.1);
    EXPECT_EQ(played.plays, 1) << "one second after the drop";
    EXPECT_NEAR(glm::dot(coffin.gameObject().forward(), Euler(0, -50, 0) * kForward), 1, 1e-4);

    // The tombstone takes the stone marker's own angles.
    MaterialController& stone = Spawn("templates/worker/TombStoneItem");
    worker->StackMaterial(&stone);
    Step(0.4);
    grave->savedGame.graveState = GraveState::coffinCompleted;
    // A tombstone is held back while this flag is set, so it is cleared along with the change of
    // state.
    grave->coffinProgress = false;
    grave->IncompleteGrave->SetActive(true);
    Frames(1);
    ASSERT_EQ(stone.gameObject().parent(), nullptr);
    Step(0.35);
    EXPECT_NEAR(glm::dot(stone.gameObject().forward(), Euler(0, 25, 0) * kForward), 1, 1e-4);
    // The forward direction alone would not show a roll about it, so the up direction is checked
    // too.
    EXPECT_NEAR(glm::length(stone.gameObject().up() - kUp), 0, 1e-4);
    // Now 0.35 + 0.6 = 0.95 s after the drop; the next step of 0.1 passes the one-second mark.
    Step(0.6);
    EXPECT_EQ(played.plays, 1);
    Step(0.1);
    EXPECT_EQ(played.plays, 2);
}

TEST_F(DeliveryTest, NothingIsDeliveredInsideTheGraveOrToAGraveThatIsNotReady) {
    struct Case {
        const char* what;
        GraveState state;
        bool inGrave;
        bool diggable;
    };
    // The first two rows keep the `digged` state that accepts a coffin and spoil one other
    // condition, the trigger or the progress. The last two have both in order and a state that
    // takes no coffin.
    const Case cases[] = {
        {"standing in the grave", GraveState::digged, true, false},
        {"still diggable", GraveState::digged, false, true},
        {"not dug", GraveState::original, false, false},
        {"finished", GraveState::fullyCompleted, false, false},
    };
    MaterialController& coffin = Spawn("templates/worker/CoffinItem");
    worker->StackMaterial(&coffin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three conditions are written for each row, so nothing carries over from the row
        // before. The same coffin serves them all.
        grave->savedGame.graveState = c.state;
        grave->inGrave = c.inGrave;
        grave->currentProgress = c.diggable ? 40 : grave->maxProgress;
        Frames(2);
        EXPECT_EQ(worker->stackedObjects.size(), 1u);
    }
}

}  // namespace
}  // namespace tw::test
