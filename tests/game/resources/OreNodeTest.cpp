// Ore nodes in a small fixture scene: accepted and refused hits, the model step, depletion
// with the obstacle collider off, the regrowth timeline, and the markers that credit each
// accepted hit through the HUD.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/graves/OnePointController.h"
#include "game/resources/ObjectController.h"
#include "game/resources/OreController.h"
#include "platform/core/Layers.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// Two nodes show the two kinds of hit: the tree takes 1 unit per hit and can be depleted, the
// quarry takes 2 and stops at 2. Hits go straight to MineOneMaterial, without a worker, so the
// tests control the time between them.
class OreNodeTest : public SceneFixture {
protected:
    void SetUp() override {
        Status s = world.LoadSceneNow("OreFixture");
        ASSERT_TRUE(s.ok()) << s.error();
        Frames(1);
        tree = world.Find("/Tree")->GetComponent<OreController>();
        quarry = world.Find("/Quarry")->GetComponent<OreController>();
        ASSERT_NE(tree, nullptr);
        ASSERT_NE(quarry, nullptr);
    }

    int32_t Ledger(MaterialType t) const {
        return GameDataController::Instance->GameData.GetMaterialCount(t);
    }
    /// Index of the one shown model; -2 when not exactly one is shown or it is not the
    /// node's activeModel.
    static int ShownModel(const OreController& ore) {
        // -2 also covers a node without models, such as the quarry, because the loop then finds
        // nothing.
        int shown = -2;
        for (size_t i = 0; i < ore.modelStates.size(); ++i)
            if (ore.modelStates[i]->activeSelf()) {
                if (shown != -2)
                    return -2;
                shown = static_cast<int>(i);
            }
        // The index is tested first, since -2 must not be used to look into the list.
        if (shown >= 0 && ore.activeModel.get() != ore.modelStates[shown].get())
            return -2;
        return shown;
    }
    // Markers are recognised by their component among the direct children of the node, which is
    // where a hit puts them.
    static std::vector<OnePointController*> Markers(const OreController& ore) {
        std::vector<OnePointController*> out;
        for (auto& child : ore.gameObject().children())
            if (auto* m = child->GetComponent<OnePointController>())
                out.push_back(m);
        return out;
    }
    static std::vector<GameObject*> Sparks(const OreController& ore) {
        std::vector<GameObject*> out;
        for (auto& child : ore.gameObject().children())
            if (child->name == "HitSpark")
                out.push_back(child.get());
        return out;
    }
    /// Does a solid collider stand in the way along x at the tree's height?
    bool TreeBlocks() {
        // The ray runs from x = -5 to x = 5 and so passes right through the tree at the origin.
        // Triggers are ignored because the tree also has a trigger collider, which would answer
        // even when the solid one is off.
        auto hit = world.System<Physics>().Raycast(Vec3(-5, 1, 0), Vec3(1, 0, 0), 10,
                                                   GetMask({"Mine"}), QueryTriggers::Ignore);
        return hit && &hit->collider->gameObject() == &tree->gameObject();
    }
    // From 8 units, seven hits leave 1, the empty state. No time passes between them, as the node
    // itself accepts hits at any pace.
    void DepleteTree() {
        for (int i = 0; i < 7; ++i)
            tree->MineOneMaterial();
        ASSERT_EQ(tree->currentCapacity, 1);
    }
    /// Runs frames of `dt` until `done` holds or `limit` seconds have passed.
    void RunUntil(const std::function<bool()>& done, double limit, float dt = 1.0f / 60.0f) {
        // The condition is checked before each frame, so nothing runs if it already holds. Running
        // into the limit is not reported, so callers have to check the state afterwards.
        const double end = world.time() + limit;
        while (!done() && world.time() < end)
            world.Frame(dt);
    }

    OreController* tree = nullptr;
    OreController* quarry = nullptr;
};

TEST_F(OreNodeTest, SevenHitsDepleteTheDefaultNodeThroughTheModelTable) {
    EXPECT_EQ(tree->capacity, 8);
    EXPECT_EQ(tree->orePerHit, 1);
    EXPECT_EQ(tree->regenerateTimeStep, 3);
    EXPECT_EQ(tree->toolType, OreController::ToolType::Axe);
    EXPECT_EQ(tree->currentCapacity, 8);
    EXPECT_EQ(ShownModel(*tree), 0);
    ASSERT_TRUE(tree->obstacleCollider);
    EXPECT_FALSE(tree->obstacleCollider->isTrigger) << "the solid one, though the trigger is first";

    int depletions = 0;
    tree->OnOutOfMaterial.AddListener([&] { ++depletions; });
    auto& flag = *world.Find("/Flags/TreeOut")->GetComponent<ObjectController>();
    // Model index by count 8..1 for capacity 8 and four models (step 2).
    const int table[] = {0, 1, 1, 2, 2, 3, 3, 3};
    for (int hit = 1; hit <= 7; ++hit) {
        // Longer than the half second that _canMine waits after an attempt, so the check below can
        // hold.
        Step(0.6);
        ASSERT_TRUE(tree->_canMine()) << "hit " << hit;
        EXPECT_TRUE(TreeBlocks()) << "hit " << hit;
        tree->MineOneMaterial();
        EXPECT_EQ(tree->currentCapacity, 8 - hit);
        // The index is (8 - count) / 2 rounded up and held at the last model. Count 7 gives 0.5,
        // so model 1; count 4 gives 2; count 1 gives 3.5, which is held at 3.
        EXPECT_EQ(ShownModel(*tree), table[hit]) << "count " << 8 - hit;
        EXPECT_EQ(depletions, hit == 7 ? 1 : 0) << "hit " << hit;
        EXPECT_EQ(flag.IsPicked(), hit == 7) << "the scene listener runs at depletion";
    }
    EXPECT_FALSE(tree->canMine);
    EXPECT_FALSE(tree->_canMine());
    EXPECT_FALSE(tree->obstacleCollider->enabled());
    // The ray is cast a frame after the collider was switched off, so that physics has had a frame
    // to take in the change.
    Frames(1);
    EXPECT_FALSE(TreeBlocks()) << "a depleted node no longer blocks the way";
}

// Records when each unit returns and checks the whole timeline: 3 s to the first unit, 0.21 s
// between the others, and mining allowed again once the final punch is over.
TEST_F(OreNodeTest, DepletedNodeRegrowsOnTheTimelineAndIsMineableOnlyAfterThePunch) {
    DepleteTree();
    const double t0 = world.time();
    // 200 frames a second, so one frame of rounding per step stays small next to 0.21 s.
    const float dt = 0.005f;
    std::vector<double> grewAt;
    std::vector<bool> solidAt;
    double mineableAt = -1;
    int32_t last = tree->currentCapacity;
    // The last unit is due at 4.26 s and the punch ends 0.2 s later, so 5 s covers the whole
    // timeline.
    while (world.time() - t0 < 5.0) {
        world.Frame(dt);
        if (tree->currentCapacity != last) {
            ASSERT_EQ(tree->currentCapacity, last + 1) << "one unit per step";
            last = tree->currentCapacity;
            grewAt.push_back(world.time() - t0);
            solidAt.push_back(tree->obstacleCollider->enabled());
            // This holds at count 8 too: a full count alone does not allow mining, because the
            // punch has only just begun.
            EXPECT_FALSE(tree->canMine) << "regrowing, count " << last;
        }
        // Only the first moment is kept; -1 means that it has not come yet.
        if (tree->canMine && mineableAt < 0)
            mineableAt = world.time() - t0;
    }
    // The first unit takes the full 3 s step and the other six 0.21 s each: 3 + 6 * 0.21 = 4.26.
    const double expected[] = {3.00, 3.21, 3.42, 3.63, 3.84, 4.05, 4.26};
    ASSERT_EQ(grewAt.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        // Each step can end up to one frame late, and that lateness is not made up.
        EXPECT_GE(grewAt[i], expected[i] - 1e-3) << "count " << i + 2;
        // Lateness adds up by one frame per step, so the seventh unit may come as late as 4.26 + 7
        // * 0.005 = 4.295 s.
        EXPECT_LE(grewAt[i], expected[i] + (i + 1) * dt + 1e-3) << "count " << i + 2;
        EXPECT_TRUE(solidAt[i]) << "solid again from the first regrown unit";
    }
    EXPECT_EQ(tree->currentCapacity, 8);
    EXPECT_EQ(ShownModel(*tree), 0);
    EXPECT_NEAR(mineableAt - grewAt.back(), 0.2, dt + 1e-3) << "when the grow-up punch ends";
    EXPECT_TRUE(tree->_canMine());
    EXPECT_TRUE(TreeBlocks());
}

TEST_F(OreNodeTest, ObstacleIsOffFromDepletionUntilTheFirstRegrownUnit) {
    DepleteTree();
    // Just short of the 3 s at which the first unit returns.
    Step(2.9);
    EXPECT_FALSE(tree->obstacleCollider->enabled());
    EXPECT_FALSE(TreeBlocks());
    RunUntil([&] { return tree->currentCapacity == 2; }, 0.5);
    ASSERT_EQ(tree->currentCapacity, 2);
    EXPECT_TRUE(tree->obstacleCollider->enabled());
    Frames(1);
    EXPECT_TRUE(TreeBlocks());
    EXPECT_FALSE(tree->_canMine()) << "solid again, but not mineable until full";
}

// A refused hit still sets the time that _canMine waits on, but must leave count, markers, ledger,
// event and regrowth clock as they were.
TEST_F(OreNodeTest, RefusedHitsChangeNothingButTheLastAttemptTime) {
    struct Case {
        const char* name;
        std::function<OreController*()> prepare;
    };
    const Case cases[] = {
        {"depleted node (count 1)",
         [&] {
             DepleteTree();
             return tree;
         }},
        {"hit that would leave less than 1 (2 per hit at count 2)",
         [&] {
             // Three hits of 2 take the quarry from 8 to 2. A fourth would leave 0, which is below
             // the minimum of 1.
             for (int i = 0; i < 3; ++i)
                 quarry->MineOneMaterial();
             EXPECT_EQ(quarry->currentCapacity, 2);
             return quarry;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OreController& ore = *c.prepare();
        // Also shorter than the tree's 3 s regrowth step, so the depleted tree is still at count 1
        // when it is hit.
        Step(2.0);  // markers credited, sparks gone, feedback quiet
        const int32_t count = ore.currentCapacity;
        const size_t children = ore.gameObject().childCount();
        const int32_t wood = Ledger(MaterialType::Wood), stone = Ledger(MaterialType::Stone);
        const bool canMine = ore.canMine;
        // Read right before the hit with no frame in between, so a difference afterwards can only
        // come from the hit.
        const float timer = ore.hitTimer;
        int depletions = 0;
        ore.OnOutOfMaterial.AddListener([&] { ++depletions; });

        ore.MineOneMaterial();
        EXPECT_FLOAT_EQ(ore.lastMineTime, static_cast<float>(world.time()));
        EXPECT_EQ(ore.currentCapacity, count);
        EXPECT_EQ(ore.gameObject().childCount(), children) << "no marker, no effect";
        EXPECT_FLOAT_EQ(ore.hitTimer, timer) << "the regrowth clock runs on";
        EXPECT_EQ(ore.canMine, canMine);
        EXPECT_EQ(depletions, 0);
        if (ore.hitFeedbacks) {
            EXPECT_FALSE(ore.hitFeedbacks->IsPlaying());
        }
        // More than the 0.7 s in which a marker is credited elsewhere in these tests, so a credit
        // given by mistake would have reached the ledger.
        Step(1.5);
        EXPECT_EQ(Ledger(MaterialType::Wood), wood);
        EXPECT_EQ(Ledger(MaterialType::Stone), stone);
    }
}

TEST_F(OreNodeTest, WorkerWaitsHalfASecondButADirectHitIsStillAccepted) {
    Step(1.0);
    tree->MineOneMaterial();
    EXPECT_FLOAT_EQ(tree->lastMineTime, static_cast<float>(world.time()));
    EXPECT_FALSE(tree->_canMine()) << "too soon after the last attempt";
    // No time has passed since the first hit, yet this one counts as well: 8 to 6. The half second
    // is a rule of _canMine, which the worker asks, and MineOneMaterial does not apply it.
    tree->MineOneMaterial();
    EXPECT_EQ(tree->currentCapacity, 6) << "the node itself does not wait";
    // 0.45 s is just inside the half second and 0.55 s, after the next step, just outside it.
    Step(0.45);
    EXPECT_FALSE(tree->_canMine());
    Step(0.1);
    EXPECT_TRUE(tree->_canMine());
    ASSERT_TRUE(tree->hitFeedbacks);
    tree->MineOneMaterial();
    EXPECT_TRUE(tree->hitFeedbacks->IsPlaying()) << "an accepted hit plays the hit feedback";
}

TEST_F(OreNodeTest, HitDuringRegrowthIsAcceptedAndRestartsTheRegrowthClock) {
    DepleteTree();
    Step(3.0);
    // The second unit is due at about 3.21 s, so the node is caught in the middle of its regrowth.
    RunUntil([&] { return tree->currentCapacity == 3; }, 0.5);
    ASSERT_EQ(tree->currentCapacity, 3);
    ASSERT_FALSE(tree->canMine);
    EXPECT_FALSE(tree->_canMine());
    tree->MineOneMaterial();
    EXPECT_EQ(tree->currentCapacity, 2);
    EXPECT_FALSE(tree->canMine);
    const double hitAt = world.time();
    RunUntil([&] { return tree->currentCapacity == 3; }, 4.0);
    // Had the quick rhythm gone on, the unit would be back after 0.21 s. The tolerance of two
    // frames, about 0.033 s, cannot confuse the two.
    EXPECT_NEAR(world.time() - hitAt, 3.0, 2.0 / 60) << "a full step, not 0.21 s";
}

// At count 2 a hit would leave 0 and is refused, so the count does not reach 1 and the depletion
// event is not raised. The node stays solid and canMine stays true.
TEST_F(OreNodeTest, TwoPerHitGoesEightSixFourTwoAndNeverDepletes) {
    EXPECT_EQ(quarry->toolType, OreController::ToolType::Pickaxe);
    int depletions = 0;
    quarry->OnOutOfMaterial.AddListener([&] { ++depletions; });
    std::vector<int32_t> counts;
    for (int hit = 0; hit < 6; ++hit) {
        Step(0.6);
        quarry->MineOneMaterial();
        counts.push_back(quarry->currentCapacity);
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{6, 4, 2, 2, 2, 2}));
    EXPECT_EQ(depletions, 0);
    EXPECT_TRUE(quarry->canMine);
    Step(0.6);
    // _canMine does not weigh the size of a hit against what is left, so it answers true even
    // though MineOneMaterial will refuse.
    EXPECT_TRUE(quarry->_canMine()) << "the worker keeps offering hits it refuses";
    EXPECT_TRUE(quarry->obstacleCollider->enabled());
    // Leaves time for markers that are still running to be credited before the ledger is read.
    Step(1.0);
    EXPECT_EQ(Ledger(MaterialType::Stone), 6) << "three accepted hits of 2";
}

// Follows one credit from hit to marker to ledger and HUD text. The amount is fixed when the
// marker appears, and the ledger changes only when the marker ends.
TEST_F(OreNodeTest, EveryAcceptedHitIsCreditedThroughTheHudByItsMarker) {
    Text& woodText = *world.Find("/Hud/WoodText")->GetComponent<Text>();
    for (int hit = 1; hit <= 3; ++hit) {
        tree->MineOneMaterial();
        quarry->MineOneMaterial();
        auto markers = Markers(*tree);
        // Exactly one, so the marker of the round before is gone by now.
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_EQ(markers[0]->point, 1);
        EXPECT_EQ(markers[0]->text->text, "+1");
        EXPECT_EQ(Markers(*quarry).at(0)->text->text, "+2");
        EXPECT_EQ(Ledger(MaterialType::Wood), hit - 1) << "the marker credits, not the hit";
        Step(0.7);
        EXPECT_EQ(Ledger(MaterialType::Wood), hit);
        EXPECT_EQ(Ledger(MaterialType::Stone), 2 * hit);
        EXPECT_EQ(woodText.text, std::to_string(hit));
        EXPECT_TRUE(Markers(*tree).empty()) << "removed once credited";
    }
}

TEST_F(OreNodeTest, MarkerCreditIsLostIfTheNodeIsDeactivatedBeforeItEnds) {
    // The marker's sequence belongs to the node.
    tree->MineOneMaterial();
    // Short enough for the marker to be still on its way when the node goes inactive.
    Step(0.2);
    tree->gameObject().SetActive(false);
    Step(1.0);
    tree->gameObject().SetActive(true);
    Step(1.0);
    EXPECT_EQ(Ledger(MaterialType::Wood), 0);
    // The unit taken by the hit stays taken although its credit is lost. The 2.2 s so far are also
    // too short for it to regrow.
    EXPECT_EQ(tree->currentCapacity, 7);
    EXPECT_TRUE(Markers(*tree).empty()) << "no frozen marker left under the node";

    // Disabling only the component stops nothing.
    tree->MineOneMaterial();
    // The marker's sequence hangs on the node's object, not on the enabled state of this
    // component, so the credit still arrives.
    tree->SetEnabled(false);
    Step(1.0);
    EXPECT_EQ(Ledger(MaterialType::Wood), 1);
}

TEST_F(OreNodeTest, EffectsAndMarkersArePlacedByTheModelShownBeforeTheHit) {
    // Tree at the origin, spawn point (0, 1, 0); the quarry has no models (index -1).
    struct Expect {
        OreController* ore;
        Vec3 marker;
        Vec3 effect;
    };
    const Vec3 q(20, 0, 0);
    // Both heights follow from the index of the model. Above the node, the marker is at 1 - 2 *
    // index and the effect at 3 - 0.5 * index, so model 2 gives -3 and 2. The quarry's index -1
    // gives 3 and 3.5.
    const Expect hits[] = {
        {tree, {0, 1, 0}, {0, 3, 0}},      // 8 -> 7, model 0 shown before the hit
        {tree, {0, -1, 0}, {0, 2.5f, 0}},  // 7 -> 6, model 1
        {tree, {0, -1, 0}, {0, 2.5f, 0}},  // 6 -> 5, model 1
        {tree, {0, -3, 0}, {0, 2, 0}},     // 5 -> 4, model 2
        {quarry, q + Vec3(0, 3, 0), q + Vec3(0, 3.5f, 0)},
    };
    for (const Expect& e : hits) {
        // New children go to the end of the list, so the old child count is the index of the
        // spark, and the marker comes right after it.
        const size_t before = e.ore->gameObject().childCount();
        e.ore->MineOneMaterial();
        ASSERT_EQ(e.ore->gameObject().childCount(), before + 2);
        GameObject& spark = e.ore->gameObject().GetChild(before);
        GameObject& marker = e.ore->gameObject().GetChild(before + 1);
        ASSERT_EQ(spark.name, "HitSpark");
        ASSERT_NE(marker.GetComponent<OnePointController>(), nullptr);
        const std::string where =
            e.ore->gameObject().name + " count " + std::to_string(e.ore->currentCapacity);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(marker.position()[a], e.marker[a], 1e-4) << where;
            EXPECT_NEAR(spark.position()[a], e.effect[a], 1e-4) << where;
        }
        EXPECT_NEAR(spark.eulerAngles().y, 90, 1e-3) << "the effect template's rotation";
        EXPECT_TRUE(marker.activeSelf());
    }
    Step(3.0);
    EXPECT_TRUE(Sparks(*tree).empty()) << "spent effects do not pile up under the node";
    EXPECT_TRUE(Sparks(*quarry).empty());
}

TEST_F(OreNodeTest, ShakesEveryHitButPunchesOnlyOnAGrowUpModelSwitch) {
    GameObject& node = tree->gameObject();
    tree->MineOneMaterial();  // 8 -> 7: switch to model 1, no punch while mining
    // Lets the 0.3 s shake of the first hit finish, so that the rotation stored below is the
    // model's pose at rest.
    Step(0.5);
    GameObject& m1 = *tree->modelStates[1];
    const Quat rest = m1.localRotation;
    tree->MineOneMaterial();  // 7 -> 6: same model
    float maxScaleOff = 0, maxTilt = 0;
    // Shake and punch both return to rest, so a look at the end would show nothing. The largest
    // deviation over the frames is kept instead.
    for (int f = 0; f < 12; ++f) {
        Frames(1);
        maxScaleOff = std::max(maxScaleOff, std::abs(node.localScale.y - 1));
        // The angle between the current rotation and the one at rest, whatever axis the shake
        // turns about.
        maxTilt = std::max(maxTilt, glm::angle(m1.localRotation * glm::inverse(rest)));
    }
    EXPECT_EQ(maxScaleOff, 0) << "mining never punches the node";
    EXPECT_GT(glm::degrees(maxTilt), 1.0f) << "the shown model shakes although it did not change";

    // Regrowth 6 -> 7 keeps model 1 (shake only); 7 -> 8 switches to model 0 (punch).
    RunUntil([&] { return tree->currentCapacity == 7; }, 3.5);
    ASSERT_EQ(tree->currentCapacity, 7);
    maxScaleOff = 0;
    for (int f = 0; f < 10; ++f) {
        Frames(1);
        // The step to 8 follows after 0.21 s and does punch, so frames after it must not be
        // measured.
        if (tree->currentCapacity == 7)
            maxScaleOff = std::max(maxScaleOff, std::abs(node.localScale.y - 1));
    }
    EXPECT_EQ(maxScaleOff, 0) << "a regrowth step without a model switch does not punch";
    RunUntil([&] { return tree->currentCapacity == 8; }, 0.5);
    float maxY = 0, maxX = 0;
    for (int f = 0; f < 12; ++f) {
        Frames(1);
        maxY = std::max(maxY, std::abs(node.localScale.y - 1));
        maxX = std::max(maxX, std::abs(node.localScale.x - 1));
    }
    EXPECT_GT(maxY, 0.05f) << "punched upward";
    EXPECT_EQ(maxX, 0) << "the punch is (0, 0.2, 0)";
    Step(1.0);
    // The punch has ended and has to leave the scale exactly where it began.
    EXPECT_FLOAT_EQ(node.localScale.y, 1);
}

// A new shake starts while the last one still displaces the model. If it took that pose for the
// pose at rest, the error would grow with every step and remain after the last.
TEST_F(OreNodeTest, OverlappingShakesLeaveEveryModelAtRest) {
    // Regrowth steps come every 0.21 s while a shake lasts 0.3 s.
    std::vector<std::pair<Vec3, Quat>> rest;
    // Stored before the first hit, while no shake has touched the models.
    for (auto& m : tree->modelStates)
        rest.emplace_back(m->localScale, m->localRotation);
    DepleteTree();
    // Regrowth is complete after about 4.26 s, which leaves time for the last shake and the punch
    // to end.
    Step(6.0);
    ASSERT_EQ(tree->currentCapacity, 8);
    for (size_t i = 0; i < rest.size(); ++i) {
        GameObject& m = *tree->modelStates[i];
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(m.localScale[a], rest[i].first[a], 1e-5) << "model " << i;
        EXPECT_NEAR(glm::angle(m.localRotation * glm::inverse(rest[i].second)), 0, 1e-4)
            << "model " << i;
    }
    EXPECT_NEAR(tree->gameObject().localScale.y, 1, 1e-5);
}

// Nodes built in code, to run the model step over several shapes of level data.
class OreModelStepTest : public SceneFixture {
protected:
    // Collider, capacity and models all have to be in place before the node is activated, because
    // Awake reads them. The other settings keep their defaults, such as 1 unit per hit and the 3 s
    // regrowth step.
    OreController& Build(int32_t capacity, int models) {
        GameObject& obj = world.CreateObject(std::string("Node ")
                                                 .append(std::to_string(capacity))
                                                 .append("/")
                                                 .append(std::to_string(models)));
        obj.SetActive(false);  // fields first; Awake runs at activation
        obj.AddComponent<BoxCollider>();
        auto& ore = obj.AddComponent<OreController>();
        ore.capacity = capacity;
        for (int i = 0; i < models; ++i)
            ore.modelStates.emplace_back(
                &world.CreateObject(std::string("M").append(std::to_string(i)), &obj));
        obj.SetActive(true);
        return ore;
    }
    // Looks only at visibility and leaves activeModel to the test. -2 means that none or several
    // models are shown.
    static int Shown(const OreController& ore) {
        int shown = -1, n = 0;
        for (size_t i = 0; i < ore.modelStates.size(); ++i)
            if (ore.modelStates[i]->activeSelf()) {
                shown = static_cast<int>(i);
                ++n;
            }
        return n == 1 ? shown : -2;
    }
};

// Walks each node down to 1 and back up to full, expecting the same model for a count in both
// directions. The model thus depends on the count alone and not on the way it was reached.
TEST_F(OreModelStepTest, ModelIndexFollowsTheCountWhenMinedAndWhenRegrowing) {
    struct Case {
        int32_t capacity;
        int models;
        // The entry for a count is at capacity - count: with capacity 6, count 4 is entry 2, which
        // is model 1.
        std::vector<int> byCount;  // shown model for counts capacity, capacity - 1, ..., 1
    };
    const Case cases[] = {
        {8, 4, {0, 1, 1, 2, 2, 3, 3, 3}},
        {8, 2, {0, 1, 1, 1, 1, 1, 1, 1}},
        {6, 3, {0, 1, 1, 2, 2, 2}},
        {4, 4, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.capacity) + " units, " + std::to_string(c.models) +
                     " models");
        OreController& ore = Build(c.capacity, c.models);
        EXPECT_EQ(Shown(ore), 0);
        for (int32_t count = c.capacity - 1; count >= 1; --count) {
            ore.MineOneMaterial();
            ASSERT_EQ(ore.currentCapacity, count);
            EXPECT_EQ(Shown(ore), c.byCount[c.capacity - count]) << "mined to " << count;
            EXPECT_EQ(ore.activeModel.get(), ore.modelStates[Shown(ore)].get());
        }
        for (int32_t count = 2; count <= c.capacity; ++count) {
            // One limit for every step: the first unit needs 3 s, the later ones 0.21 s.
            const double end = world.time() + 3.5;
            while (ore.currentCapacity < count && world.time() < end)
                world.Frame(1.0f / 60);
            ASSERT_EQ(ore.currentCapacity, count);
            EXPECT_EQ(Shown(ore), c.byCount[c.capacity - count]) << "regrown to " << count;
        }
        // Just longer than the 0.2 s punch that sets canMine again.
        Step(0.3);
        EXPECT_TRUE(ore.canMine) << "full model shown at full count, so the punch gives it back";
        // The nodes stay in the world, so each is switched off before the next case builds its
        // own.
        ore.gameObject().SetActive(false);
    }
}

TEST_F(OreModelStepTest, NodeWithoutModelsIsNeverMineableAgainAfterDepletion) {
    // No model switch, no grow-up punch: as the rules stand, canMine stays off.
    OreController& ore = Build(3, 0);
    ore.MineOneMaterial();
    ore.MineOneMaterial();
    ASSERT_EQ(ore.currentCapacity, 1);
    // Enough for both units, due at about 3 s and 3.21 s.
    Step(5.0);
    EXPECT_EQ(ore.currentCapacity, 3);
    EXPECT_FALSE(ore.canMine);
    EXPECT_TRUE(ore.obstacleCollider->enabled());
    ore.MineOneMaterial();
    // MineOneMaterial looks at the remaining count and not at canMine, so only callers that ask
    // _canMine are held back.
    EXPECT_EQ(ore.currentCapacity, 2) << "a direct hit is still accepted";
}

// A model list that does not fit the capacity is reported with the node's path, but the node goes
// on working: it can be mined down to 1 and regrows to full.
TEST_F(OreModelStepTest, BrokenModelListsAreReportedAndDoNotCrash) {
    struct Case {
        int32_t capacity;
        int models;
        const char* message;
    };
    // Each entry breaks a different rule: more models than units, a remainder (8 / 3 leaves 2),
    // and one model, which leaves nothing to switch to.
    const Case cases[] = {
        {8, 9, "9 models, more than capacity 8"},
        {8, 3, "not a whole multiple of the 3 models"},
        {8, 1, "single model"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The message is written while Build activates the node, so capturing has to start before
        // the call.
        testing::internal::CaptureStderr();
        OreController& ore = Build(c.capacity, c.models);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_THAT(err, testing::HasSubstr(c.message));
        EXPECT_THAT(err, testing::HasSubstr(ore.gameObject().Path()));
        // Eight hits on 8 units: seven are accepted and the eighth, at count 1, is refused.
        for (int i = 0; i < c.capacity; ++i)
            ore.MineOneMaterial();
        EXPECT_EQ(ore.currentCapacity, 1);
        // Longer than the 4.26 s that seven units need to regrow.
        Step(5.0);
        EXPECT_EQ(ore.currentCapacity, c.capacity);
        ore.gameObject().SetActive(false);
    }
}

}  // namespace
}  // namespace tw::test
