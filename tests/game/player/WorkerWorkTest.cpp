// The worker's own choice of work: mining at ore nodes with the node's tool, the swing's hit
// window, digging over a grave after its pause, the shovel stroke, the tool release, and the
// climb over low walls.
#include <gtest/gtest.h>

#include "game/resources/OreController.h"
#include "platform/core/Layers.h"
#include "platform/gfx/TrailRenderer.h"
#include "platform/physics/BoxCollider.h"
#include "tests/game/player/WorkerFixture.h"

namespace tw::test {
namespace {

class MiningTest : public WorkerFixture {
protected:
    /// The group's tree 1.6 units ahead: inside the mining cast, the trunk just out of reach.
    OreController& Tree(float ahead = 1.6f) {
        return *Place("Woods", Vec3(0, 0, ahead)).Find("Tree")->GetComponent<OreController>();
    }
    GameObject& hint() { return *Prop("Woods").Find("Hint"); }
};

TEST_F(MiningTest, AxeNodeStartsMiningTheSameFrameAndKeepsIt) {
    Tree();
    Frames(1);
    EXPECT_TRUE(worker->mining);
    EXPECT_TRUE(Tool("Axe").activeSelf());
    EXPECT_FALSE(Tool("Hammer").activeSelf());
    EXPECT_FALSE(worker->stackArea->activeSelf()) << "the stack hides while a tool is in hand";
    EXPECT_TRUE(animator->GetBool("axe_mine"));
    EXPECT_FALSE(animator->GetBool("hammer_mine"));
    EXPECT_FALSE(Tool("Axe").GetComponent<TrailRenderer>()->emitting);
    EXPECT_FALSE(hint().activeSelf()) << "the group's marker hides";
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        ASSERT_TRUE(worker->mining) << i;
        ASSERT_FALSE(worker->releasePending()) << i;
    }

    // Leaving the group's trigger shows its marker again.
    worker->transform().SetPosition(Vec3(-20, 0, 0));
    Frames(3);
    EXPECT_TRUE(hint().activeSelf());
}

TEST_F(MiningTest, WhatKeepsANodeFromBeingWorked) {
    struct Case {
        const char* what;
        void (*set)(OreController&, Models::GameData&, double now);
        bool mines;
    };
    const Case cases[] = {
        {"a full node", [](OreController&, Models::GameData&, double) {}, true},
        {"capacity 1", [](OreController& o, Models::GameData&, double) { o.currentCapacity = 1; },
         false},
        {"capacity 2", [](OreController& o, Models::GameData&, double) { o.currentCapacity = 2; },
         true},
        {"tried 0.4 s ago",
         [](OreController& o, Models::GameData&, double now) {
             o.lastMineTime = static_cast<float>(now - 0.4);
         },
         false},
        {"regrowing", [](OreController& o, Models::GameData&, double) { o.canMine = false; },
         false},
        {"no axe", [](OreController&, Models::GameData& d, double) { d.AxeUnlocked = false; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data->AxeUnlocked = true;
        OreController& tree = Tree();
        tree.currentCapacity = tree.capacity;
        tree.canMine = true;
        tree.lastMineTime = -10;
        c.set(tree, *data, world.time());
        Frames(1);
        EXPECT_EQ(worker->mining, c.mines);
        EXPECT_EQ(Tool("Axe").activeSelf(), c.mines);
        EXPECT_EQ(worker->releasePending(), !c.mines) << "nothing to mine: the tool is put away";
        // Reset: walk away and let the release finish.
        Prop("Woods").SetActive(false);
        Step(1.2);
        ASSERT_FALSE(worker->mining);
    }
}

// The cast reaches a tree a couple of units to the side. Standing, the worker works it;
// walking, he works only a tree he walks into, not each one he passes.
TEST_F(MiningTest, WalkingHeWorksOnlyATreeInHisPath) {
    struct Case {
        const char* what;
        float aside;  // the trunk's offset from his path, units
        bool walking;
        bool mines;
    };
    const Case cases[] = {
        {"walking into it", 0.5f, true, true},
        {"walking past it", 2.0f, true, false},
        {"walking past it close by", 1.2f, true, false},
        {"standing beside it", 2.0f, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        worker->transform().SetPosition(Vec3(0));
        worker->transform().SetRotation(Identity());
        body->SetVelocity(Vec3(0));
        Tree(2.4f).lastMineTime = -10;
        Prop("Woods").SetPosition(Vec3(c.aside, 0, 2.4f));
        world.System<Physics>().SyncTransforms();
        if (c.walking) {
            finger.Down(540, 600);
            Frames(1);
            finger.Move(540, 700);  // straight ahead at full strength
            UntilPhysicsStep();
        }
        bool mined = false;
        for (int i = 0; i < 30; ++i) {
            Frames(1);
            mined = mined || worker->mining;
        }
        EXPECT_EQ(mined, c.mines);
        finger.Up();
        Prop("Woods").SetActive(false);
        Step(1.2);
        ASSERT_FALSE(worker->mining);
    }
}

TEST_F(MiningTest, HammerNodeEndsAndRestartsMiningOnAlternateFrames) {
    Place("Rock", Vec3(0, 0, 1.6f));
    for (int i = 0; i < 8; ++i) {
        Frames(1);
        const bool restarted = i % 2 == 0;
        EXPECT_EQ(worker->mining, restarted) << i;
        EXPECT_EQ(worker->releasePending(), !restarted) << "a take cancels the release " << i;
        EXPECT_EQ(animator->GetBool("hammer_mine"), restarted) << i;
        EXPECT_TRUE(Tool("Hammer").activeSelf()) << "the hammer stays in hand " << i;
    }
    Step(2);
    EXPECT_TRUE(Tool("Hammer").activeSelf()) << "the release never runs to its end";
}

TEST_F(MiningTest, EachNodeGetsItsOwnToolAndSwing) {
    using ToolType = OreController::ToolType;
    struct Case {
        ToolType tool;
        const char* model;
        bool axeMine, hammerMine;
    };
    const Case cases[] = {{ToolType::Axe, "Axe", true, false},
                          {ToolType::Hammer, "Hammer", false, true},
                          {ToolType::Pickaxe, "Pickaxe", true, false}};
    data->PickaxeUnlocked = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        OreController& node = Tree();
        node.toolType = c.tool;
        node.lastMineTime = -10;
        Frames(1);
        for (const char* m : {"Axe", "Hammer", "Pickaxe", "Shovel"})
            EXPECT_EQ(Tool(m).activeSelf(), std::string_view(m) == c.model) << m;
        EXPECT_EQ(animator->GetBool("axe_mine"), c.axeMine);
        EXPECT_EQ(animator->GetBool("hammer_mine"), c.hammerMine);
        EXPECT_FALSE(animator->GetBool("digging"));
        Prop("Woods").SetActive(false);
        Step(1.2);
    }
}

TEST_F(MiningTest, ANodeThatCannotBeMinedDoesNotChooseTheTool) {
    // A spent hammer rock and a fresh tree both in the cast, in either order along it.
    for (const bool rockFurther : {true, false}) {
        SCOPED_TRACE(rockFurther ? "spent rock behind the tree" : "spent rock before the tree");
        OreController& tree = Tree(rockFurther ? 1.6f : 3.4f);
        tree.lastMineTime = -10;
        GameObject& rock = Place("Rock", Vec3(0.5f, 0, rockFurther ? 3.4f : 1.6f));
        rock.GetComponent<OreController>()->currentCapacity = 1;
        Frames(1);
        EXPECT_TRUE(worker->mining);
        EXPECT_TRUE(Tool("Axe").activeSelf());
        EXPECT_FALSE(Tool("Hammer").activeSelf()) << "the spent rock's tool stays away";
        EXPECT_TRUE(animator->GetBool("axe_mine"));
        Prop("Woods").SetActive(false);
        rock.SetActive(false);
        Step(1.2);
    }
}

TEST_F(MiningTest, AToolHandedOutPopsWithItsTrailOn) {
    GameObject& pickaxe = Tool("Pickaxe");
    auto* trail = pickaxe.GetComponent<TrailRenderer>();
    Tool("Axe").SetActive(true);
    worker->ShowTool(OreController::ToolType::Pickaxe);
    EXPECT_TRUE(pickaxe.activeSelf());
    EXPECT_FALSE(Tool("Axe").activeSelf()) << "one tool at a time";
    EXPECT_TRUE(trail->emitting);
    Step(0.1);
    EXPECT_GT(std::abs(pickaxe.localScale.x - 1), 0.01f) << "it pops";
    Step(0.3);
    EXPECT_NEAR(pickaxe.localScale.x, 1, 1e-4);

    // Taking a tool to work puts its trail out; a tool outside the four shows nothing.
    data->PickaxeUnlocked = true;
    Tree().toolType = OreController::ToolType::Pickaxe;
    Frames(1);
    EXPECT_FALSE(trail->emitting);
    worker->ShowTool(OreController::ToolType::None);
    for (const char* m : {"Axe", "Hammer", "Pickaxe", "Shovel"})
        EXPECT_FALSE(Tool(m).activeSelf()) << m;
}

TEST_F(MiningTest, ToolIsPutAwayOneSecondAfterTheNodeIsGone) {
    Tree();
    Frames(1);
    ASSERT_TRUE(worker->mining);
    Prop("Woods").SetActive(false);
    Frames(1);
    EXPECT_FALSE(worker->mining);
    EXPECT_TRUE(worker->releasePending());
    EXPECT_FALSE(animator->GetBool("axe_mine")) << "the swing stops at once";
    Step(0.95);
    EXPECT_TRUE(Tool("Axe").activeSelf());
    EXPECT_FALSE(worker->stackArea->activeSelf());
    Step(0.1);
    EXPECT_FALSE(Tool("Axe").activeSelf());
    EXPECT_TRUE(worker->stackArea->activeSelf()) << "the stack comes back with the axe away";
    EXPECT_FALSE(worker->releasePending());
}

TEST_F(MiningTest, ToolsHitOnlyInsideTheSwingWindowAndOnlyTheirOwnNodes) {
    // The tree 2.6 ahead: mined for, but the axe's volume does not reach its trigger.
    OreController& tree = Tree(2.6f);
    Frames(1);
    ASSERT_TRUE(worker->mining);
    worker->HitStart();
    Step(0.1);
    worker->HitEnd();
    EXPECT_EQ(tree.currentCapacity, 8) << "the window closed before the tool reached the node";
    Prop("Woods").SetPosition(Vec3(0, 0, 1.6f));
    Step(0.1);
    EXPECT_EQ(tree.currentCapacity, 8) << "reaching it with the window shut mines nothing";

    worker->HitStart();
    for (const auto& tool : worker->playerTools)
        EXPECT_TRUE(tool->hitting) << "the window opens for every tool at once";
    Step(0.1);
    EXPECT_EQ(tree.currentCapacity, 7);
    Step(0.1);
    EXPECT_EQ(tree.currentCapacity, 7) << "one hit per entry";
    worker->HitEnd();
    Step(0.6);
    worker->HitStart();
    Step(0.1);
    EXPECT_EQ(tree.currentCapacity, 6) << "the next swing enters anew";
    worker->HitEnd();

    // The axe's volume does not mine a hammer node (the hammer is not owned, so the axe stays
    // in hand until its release runs out).
    tree.toolType = OreController::ToolType::Hammer;
    data->HammerUnlocked = false;
    Step(0.6);
    ASSERT_TRUE(Tool("Axe").activeSelf());
    worker->HitStart();
    Step(0.1);
    EXPECT_EQ(tree.currentCapacity, 6);
}

class DiggingTest : public WorkerFixture {
protected:
    /// The grave under the worker's feet (its models sit 5 units up, at ground level).
    GraveController& Grave(Vec3 at = Vec3(0, -5, 0)) {
        return *Place("Grave", at).GetComponent<GraveController>();
    }
};

TEST_F(DiggingTest, DiggingWaitsThreeQuartersOfASecondOverAGrave) {
    GraveController& grave = Grave();
    int frames = 0;
    while (!worker->digging && frames < 120) {
        Frames(1);
        ++frames;
    }
    ASSERT_TRUE(worker->digging);
    EXPECT_GT(frames / 60.0, 0.75) << "not before the pause is over";
    EXPECT_LE(frames, 48) << "and right after it";
    EXPECT_EQ(worker->selectedGrave.get(), &grave);
    EXPECT_TRUE(Tool("Shovel").activeSelf());
    EXPECT_TRUE(animator->GetBool("digging"));
    EXPECT_FLOAT_EQ(animator->GetFloat("digSpeed"), 5);
    EXPECT_TRUE(grave.inGrave) << "the worker's body is in the grave's trigger";

    // Digging keeps going; the work panel shows while it does.
    Frames(10);
    EXPECT_TRUE(worker->digging);
    EXPECT_TRUE(world.Find("/Hud")->Find("WorkPanel")->activeSelf());
}

TEST_F(DiggingTest, SteppingOffBeforeThePauseEndsResetsIt) {
    Grave();
    Step(0.5);
    EXPECT_FALSE(worker->digging);
    EXPECT_GT(worker->digWaitTimer, 0);
    Prop("Grave").SetActive(false);
    Frames(1);
    EXPECT_EQ(worker->digWaitTimer, -1);
    Grave();
    Step(0.7);
    EXPECT_FALSE(worker->digging) << "the pause starts over";
    Step(0.15);
    EXPECT_TRUE(worker->digging);
}

TEST_F(DiggingTest, NoShovelOrAFullyDugGraveStartsNoDigging) {
    data->ShovelUnlocked = false;
    GraveController& grave = Grave();
    Step(1.5);
    EXPECT_FALSE(worker->digging);
    EXPECT_FALSE(Tool("Shovel").activeSelf());
    data->ShovelUnlocked = true;
    grave.currentProgress = grave.maxProgress;
    Step(0.5);
    EXPECT_FALSE(worker->digging);
}

TEST_F(DiggingTest, StrokeThrowsAClodAsideAndCountsAHit) {
    // The clod goes to the side of the finished-grave model the worker stands on: local z at
    // or in front of 0 throws it 2 units to the model's right, behind 0 to its left.
    struct Case {
        const char* what;
        float graveZ;  // the worker stands at z 0
        float side;
    };
    const Case cases[] = {
        {"worker in front", -0.5f, 2}, {"worker level with it", 0, 2}, {"worker behind", 0.5f, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GraveController& grave = Grave(Vec3(0, -5, c.graveZ));
        grave.currentProgress = 0;
        grave.diggedPlants.clear();
        Step(0.85);
        ASSERT_TRUE(worker->digging);
        worker->Digging();
        ASSERT_EQ(grave.diggedPlants.size(), 1u);
        GameObject& clod = *grave.diggedPlants[0];
        EXPECT_TRUE(clod.activeSelf());
        EXPECT_EQ(clod.parent(), nullptr);
        EXPECT_FLOAT_EQ(grave.currentProgress, 20);
        Step(0.8);
        const Vec3 full = grave.FullGrave->position();
        EXPECT_NEAR(clod.position().x, full.x + c.side, 1e-3);
        EXPECT_NEAR(clod.position().y, 5.5f, 1e-3);
        EXPECT_NEAR(clod.position().z, full.z, 1e-3);
        Prop("Grave").SetActive(false);
        Step(1.2);
    }
}

TEST_F(DiggingTest, ShovelGoesAwayButTheStackStaysHidden) {
    Grave();
    Step(0.85);
    ASSERT_TRUE(worker->digging);
    Prop("Grave").SetActive(false);
    Frames(1);
    EXPECT_FALSE(worker->digging);
    Step(1.05);
    EXPECT_FALSE(Tool("Shovel").activeSelf());
    EXPECT_FALSE(worker->stackArea->activeSelf());
}

struct ClimbCase {
    const char* what;
    float wallDistance;  // from the ray origin, the capsule centre lowered by 1
    float height;        // the worker's y
    const char* layer;
    bool climbs;
};
void PrintTo(const ClimbCase& c, std::ostream* os) {
    *os << c.what;
}

class ClimbLimitTest : public WorkerFixture, public testing::WithParamInterface<ClimbCase> {};

TEST_P(ClimbLimitTest, ClimbsOnlyLowWallsCloseAheadOfALowWorker) {
    const ClimbCase& c = GetParam();
    GameObject& wall = world.CreateObject("Tall wall");
    wall.SetLayer(NameToLayer(c.layer));
    // The worker stands at z 4, where the physics reports a face 1 unit ahead as exactly 1
    // (nearer the origin the ray's float arithmetic makes it 0.99999988).
    constexpr float kAt = 4;
    wall.SetPosition(Vec3(0, 2, kAt + c.wallDistance + 0.5f));
    wall.AddComponent<BoxCollider>().SetSize(Vec3(4, 4, 1));
    // Held where it is put: gravity in the frame's physics steps would take a worker placed
    // at exactly 2 below the limit before the test looks.
    body->isKinematic = true;
    worker->transform().SetPosition(Vec3(0, c.height, kAt));
    world.System<Physics>().SyncTransforms();
    Frames(1);
    EXPECT_EQ(worker->climbing, c.climbs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClimbLimitTest,
    testing::Values(ClimbCase{"close", 0.9f, 0, "PlatformWall", true},
                    ClimbCase{"just under 1", 0.98f, 0, "PlatformWall", true},
                    ClimbCase{"exactly 1 away", 1.0f, 0, "PlatformWall", false},
                    ClimbCase{"1.05 away", 1.05f, 0, "PlatformWall", false},
                    ClimbCase{"not climbable", 0.9f, 0, "Default", false},
                    ClimbCase{"worker at 1.9", 0.9f, 1.9f, "PlatformWall", true},
                    ClimbCase{"worker at exactly 2", 0.9f, 2.0f, "PlatformWall", false},
                    ClimbCase{"worker at 2.05", 0.9f, 2.05f, "PlatformWall", false}),
    [](const testing::TestParamInfo<ClimbCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

using ClimbTest = WorkerFixture;

TEST_F(ClimbTest, ClimbLiftsTheWorkerOverTheWallAndEndsAfterTwoSeconds) {
    worker->StackMaterial(&Spawn("templates/worker/CrateItem"));
    Step(0.4);
    // The wall's face 0.9 ahead of the ray origin.
    Place("Wall", Vec3(0, 0.6f, 1.4f));
    const Vec3 start = worker->transform().position();
    Frames(1);
    ASSERT_TRUE(worker->climbing);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "climb");
    EXPECT_TRUE(animator->GetBool("climbingOrJumping"));
    EXPECT_FALSE(worker->stackArea->activeSelf());
    // Up 4 and forward 1 over 0.75 of the climb's 1.2 s.
    Step(0.5);
    EXPECT_GT(worker->transform().position().y, start.y + 2);
    Step(1.3);
    EXPECT_TRUE(worker->climbing);
    Step(0.25);
    EXPECT_FALSE(worker->climbing) << "2 s with the finger up";
    EXPECT_FALSE(animator->GetBool("climbingOrJumping"));
    EXPECT_TRUE(worker->stackArea->activeSelf());
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "run");
}

TEST_F(ClimbTest, TheWorkerComesDownInAboutTheTimeItWentUp) {
    Place("Wall", Vec3(0, 0.6f, 1.4f));
    Frames(1);
    ASSERT_TRUE(worker->climbing);
    // The rise takes 0.75 of the climb's 1.2 s; find the top, then where it settles.
    double top = 0, landed = -1;
    float highest = 0;
    for (int f = 1; f <= 240 && landed < 0; ++f) {
        Frames(1);
        const float y = worker->transform().position().y;
        if (y > highest) {
            highest = y;
            top = f / 60.0;
        } else if (highest > 3 && std::abs(y - 1.2f) < 0.02f) {
            landed = f / 60.0;
        }
    }
    EXPECT_NEAR(top, 0.9, 0.05);
    ASSERT_GT(landed, 0) << "it lands on the wall's top";
    EXPECT_NEAR(landed - top, 0.9, 0.1) << "down in the rise's time, not drifting";
}

TEST_F(ClimbTest, AFingerStillSteersWhileTheWorkerComesDown) {
    Place("Wall", Vec3(0, 0.6f, 1.4f));
    finger.Down(540, 600);
    Frames(1);
    ASSERT_TRUE(worker->climbing);
    finger.Move(540, 700);  // straight on
    Step(1.1);
    ASSERT_FALSE(worker->climbing) << "with the finger down the climb ends after 1 s";
    const Vec3 before = worker->transform().position();
    ASSERT_GT(before.y, 2) << "still coming down";
    Step(0.3);
    EXPECT_GT(worker->transform().position().z, before.z + 0.2f) << "pushed on meanwhile";
    EXPECT_LT(worker->transform().position().y, before.y);
}

TEST_F(ClimbTest, WithTheFingerDownTheClimbEndsAfterOneSecondAndSteeringOnlyTurns) {
    Place("Wall", Vec3(0, 0.6f, 1.4f));
    finger.Down(540, 600);
    Frames(1);
    ASSERT_TRUE(worker->climbing);
    finger.Move(740, 600);  // steer towards +x while climbing
    for (int i = 0; i < 5; ++i)
        UntilPhysicsStep();
    EXPECT_NEAR(worker->transform().forward().x, 1, 1e-3) << "turned";
    EXPECT_FLOAT_EQ(animator->GetFloat("speed"), 0) << "not pushed";
    Step(1.0);
    EXPECT_FALSE(worker->climbing);
}

}  // namespace
}  // namespace tw::test
