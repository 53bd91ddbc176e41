// Physics components read from level data, and level data they reject.
#include <gtest/gtest.h>

#include <fstream>

#include "PhysicsTestContext.h"
#include "platform/core/Layers.h"

namespace tw::test {
namespace {

using Lines = std::vector<std::string>;

// Loads a level whole, compares the components with the values its data should give, then attaches
// a log to the gate and runs the world, so the same fields are also tested by their effect on the
// fall.
TEST_F(PhysicsTest, TheDropSceneLoadsAndPlays) {
    ASSERT_TRUE(world.LoadSceneNow("PhysicsDrop")) << world.sceneLoadError();
    GameObject* crate = world.Find("/Crate");
    GameObject* gate = world.Find("/Gate");
    ASSERT_TRUE(crate && gate);
    auto* rb = crate->GetComponent<Rigidbody>();
    ASSERT_TRUE(rb);
    EXPECT_EQ(rb->mass, 3);
    EXPECT_EQ(rb->drag, 0.5f);
    EXPECT_EQ(rb->constraints,
              RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation);
    EXPECT_TRUE(gate->GetComponent<BoxCollider>()->isTrigger);
    EXPECT_EQ(gate->GetComponent<BoxCollider>()->size, Vec3(3, 0.5f, 3));
    auto* pillar = world.Find("/Pillar")->GetComponent<CapsuleCollider>();
    EXPECT_EQ(pillar->height, 3);
    EXPECT_EQ(pillar->center, Vec3(0, 1.5f, 0));
    auto* nose = world.Find("/Crate/Nose")->GetComponent<SphereCollider>();
    // The collider on the child object belongs to the body of its parent, so the gate hears of
    // Nose and Crate separately although one body carries both.
    EXPECT_EQ(nose->attachedRigidbody(), rb);

    // The crate falls through the gate (box first in, its nose trigger out first) and lands.
    AddLog(*gate, "gate").logStays = false;
    // At 0.02 s a step this is 3 seconds of simulated time, which has to cover both exits from the
    // gate and the landing.
    Steps(150);
    Lines seen;
    // Cuts the step number off each notice, so "gate: TriggerEnter Crate @20" becomes "gate:
    // TriggerEnter Crate": the order of the notices is checked, not their timing.
    for (auto& l : journal.lines)
        seen.push_back(l.substr(0, l.find(" @")));
    EXPECT_EQ(seen, (Lines{"gate: TriggerEnter Crate", "gate: TriggerEnter Nose",
                           "gate: TriggerExit Nose", "gate: TriggerExit Crate"}));
    EXPECT_NEAR(crate->position().y, 0.5f, 0.02f);
    // Compared exactly, since FreezePositionX must let no drift through; FreezeRotation likewise
    // keeps the 45 degree turn through the landing.
    EXPECT_EQ(crate->position().x, 0);
    EXPECT_LT(Angle(crate->rotation(), Euler(0, 45, 0)), 0.01f);
    // The pillar stands where the scene put it: a ray along the ground meets its side.
    auto hit = physics.Raycast({10, 1, 0}, {-1, 0, 0}, 20, GetMask({"Default"}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject()->name, "Pillar");
    EXPECT_NEAR(hit->point.x, 4.5f, 1e-3);
}

// Each case puts one faulty component on an otherwise plain Crate and loads it in a world of its
// own; the error must name the object path, the component and the field.
TEST(PhysicsSceneData, BrokenFieldsAreRejectedWithTheirPlace) {
    struct Case {
        const char* component;
        const char* message;
    };
    const Case cases[] = {
        {R"({"type": "Rigidbody", "constraints": "FreezeWobble"})",
         "/Crate: Rigidbody.constraints: unknown constraint \"FreezeWobble\""},
        {R"({"type": "Rigidbody", "constraints": ["FreezeRotation", 4]})",
         "/Crate: Rigidbody.constraints: expected a constraint name or a list of names"},
        {R"({"type": "Rigidbody", "isKinematic": 1})",
         "/Crate: Rigidbody.isKinematic: expected true or false"},
        {R"({"type": "BoxCollider", "size": [1, 1]})",
         "/Crate: BoxCollider.size: expected an array of 3 numbers"},
        {R"({"type": "SphereCollider", "size": [1, 1, 1]})",
         "/Crate: SphereCollider.size: unknown field"},
        {R"({"type": "CapsuleCollider", "direction": "y"})",
         "/Crate: CapsuleCollider.direction: expected a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        // Declared before the world, so the folder outlives the world that reads from it.
        TempFolder assets;
        std::filesystem::create_directories(assets.path() / "scenes");
        // The stream is a temporary: it closes at the end of this statement, so the file is
        // complete on disk before the load below.
        std::ofstream(assets.path() / "scenes" / "Bad.json")
            << R"({"objects": [{"name": "Crate", "components": [)" << c.component << "]}]}";
        WorldSettings settings;
        settings.assetRoot = assets.path();
        settings.dataRoot = assets.path() / "data";
        World world(settings);
        const Status s = world.LoadSceneNow("Bad");
        ASSERT_FALSE(s);
        EXPECT_NE(s.error().find(c.message), std::string::npos) << s.error();
        // A failed load leaves nothing behind, not even the Crate whose component was refused.
        EXPECT_TRUE(world.Roots().empty());
    }
}

TEST_F(PhysicsTest, ValuesAShapeCannotTakeAreNamedAndReadAsTheEngineReadsThem) {
    auto& pill = Object("Pill", {0, 0, 0});
    auto& capsule = pill.AddComponent<CapsuleCollider>();
    // No such axis exists; the capsule is read as standing along y, so with height 4 its top is at
    // y = 2 and the ray from y = 10 travels 8.
    capsule.SetDirection(7);
    capsule.SetHeight(4);
    auto& crate = Object("Crate", {5, 0, 0});
    AddBox(crate, {-2, 2, 2});
    AddBody(crate, false).mass = 0;
    // Capturing has to begin before the step, which is when the complaints are written.
    testing::internal::CaptureStderr();
    Steps(1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("CapsuleCollider on '/Pill': direction must be 0 (x), 1 (y) or 2 (z)"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("BoxCollider on '/Crate': size has a negative edge"), std::string::npos);
    EXPECT_NE(err.find("Rigidbody on '/Crate': mass must be positive (got 0)"), std::string::npos);
    // The capsule stands along y, two units up and down; the box is 2 wide.
    EXPECT_NEAR(physics.Raycast({0, 10, 0}, {0, -1, 0})->distance, 8, 1e-3);
    // The edge of -2 counts as 2: the box centred on x = 5 has its face at x = 6, 4 from the ray's
    // start at 10.
    EXPECT_NEAR(physics.Raycast({10, 0, 0}, {-1, 0, 0})->distance, 4, 1e-3);
}

}  // namespace
}  // namespace tw::test
