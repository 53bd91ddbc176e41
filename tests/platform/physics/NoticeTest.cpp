// Trigger and collision notices: when they are sent, to whom, and when a collider leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "PhysicsTestContext.h"
#include "platform/core/Layers.h"

namespace tw::test {
namespace {

using Lines = std::vector<std::string>;

// A sphere of radius 0.5 glides along x at 5 m/s (0.1 per step) through a unit trigger box
// at the origin. It starts at x = -2.05, so after step k it is at -2.05 + 0.1 k and overlaps
// the box (|x| < 1) from k = 11 to k = 30. A step finds the contacts of the poses the
// previous step left, so the enter comes in step 12 and the exit in step 32.
class GliderTest : public PhysicsTest {
protected:
    GliderTest() {
        AddBox(gate, Vec3(1), true);
        AddSphere(glider);
        body.SetVelocity({5, 0, 0});
    }
    GameObject& gate = Object("Gate", Vec3(0));
    GameObject& glider = Object("Glider", {-2.05f, 0, 0});
    Rigidbody& body = AddBody(glider, false);
};

TEST_F(GliderTest, TriggerEnterStayExitComeOnTheExactSteps) {
    auto& gateLog = AddLog(gate, "gate");
    auto& gliderLog = AddLog(glider, "glider");
    gateLog.logStays = gliderLog.logStays = false;

    Steps(11);
    // Eleven steps: the sphere overlaps since step 11, but that step looked at step 10's pose.
    EXPECT_TRUE(journal.lines.empty());
    Steps(1);
    EXPECT_EQ(journal.lines,
              (Lines{"gate: TriggerEnter Glider @12", "glider: TriggerEnter Gate @12"}));
    journal.Clear();

    Steps(19);
    // Steps 13 to 31 are stays, one per step on each side.
    EXPECT_TRUE(journal.lines.empty());
    EXPECT_EQ(gateLog.stays, 19);
    EXPECT_EQ(gliderLog.stays, 19);
    Steps(1);
    EXPECT_EQ(journal.lines,
              (Lines{"gate: TriggerExit Glider @32", "glider: TriggerExit Gate @32"}));
    Steps(5);
    EXPECT_EQ(gateLog.stays, 19);
}

TEST_F(GliderTest, StaysFollowPhysicsStepsNotFrames) {
    auto& log = AddLog(gate, "gate");
    log.logStays = false;
    Steps(12);
    ASSERT_EQ(journal.lines, (Lines{"gate: TriggerEnter Glider @12"}));
    // Twelve frames of 1/60 s cover ten steps: two of those frames run no step at all.
    const uint64_t before = world.fixedStepCount();
    Frames(12);
    const uint64_t steps = world.fixedStepCount() - before;
    EXPECT_EQ(steps, 10u);
    EXPECT_EQ(log.stays, 10);
}

TEST_F(GliderTest, NoticesReachDisabledComponentsButNotInactiveObjects) {
    auto& log = AddLog(glider, "glider");
    log.logStays = false;
    log.SetEnabled(false);
    Steps(12);
    // A disabled component still hears of its contacts.
    EXPECT_EQ(journal.lines, (Lines{"glider: TriggerEnter Gate @12"}));
    journal.Clear();

    auto& gateLog = AddLog(gate, "gate");
    gateLog.logStays = false;
    glider.SetActive(false);
    // The gate sees the glider leave at once; the glider, switched off, hears nothing.
    EXPECT_EQ(journal.lines, (Lines{"gate: TriggerExit Glider @13"}));
    journal.Clear();
    Steps(3);
    EXPECT_TRUE(journal.lines.empty());
    EXPECT_EQ(log.stays, 0);
}

TEST_F(GliderTest, DisablingAColliderSendsExitsToBothSides) {
    auto& gateLog = AddLog(gate, "gate");
    auto& gliderLog = AddLog(glider, "glider");
    gateLog.logStays = gliderLog.logStays = false;
    Steps(15);
    journal.Clear();
    // Between frames the sphere is switched off: the exit goes out now, not at the next step.
    glider.GetComponent<SphereCollider>()->SetEnabled(false);
    EXPECT_EQ(journal.lines,
              (Lines{"gate: TriggerExit Glider @16", "glider: TriggerExit Gate @16"}));
    journal.Clear();
    Steps(2);
    EXPECT_TRUE(journal.lines.empty());
    // Switched on again inside the box it enters anew on the next step.
    glider.GetComponent<SphereCollider>()->SetEnabled(true);
    Steps(1);
    EXPECT_EQ(journal.lines,
              (Lines{"gate: TriggerEnter Glider @18", "glider: TriggerEnter Gate @18"}));
}

TEST_F(GliderTest, DestroyingAnObjectSendsExitToTheOtherSide) {
    auto& gateLog = AddLog(gate, "gate");
    gateLog.logStays = false;
    Steps(15);
    journal.Clear();
    world.Destroy(&glider);
    Steps(1);
    // The step of that frame still saw the sphere; its removal at the end of the frame ends
    // the contact.
    EXPECT_EQ(journal.lines, (Lines{"gate: TriggerExit Glider @17"}));
    EXPECT_EQ(physics.colliderCount(), 1u);
}

TEST_F(PhysicsTest, TwoStaticCollidersNeverTouch) {
    // A trigger resting in a static wall is no contact: notices need a body.
    auto& wall = Object("Wall", Vec3(0));
    AddBox(wall, Vec3(2));
    auto& sensor = Object("Sensor", Vec3(0));
    AddBox(sensor, Vec3(1), true);
    AddLog(sensor, "sensor");
    AddLog(wall, "wall");
    Steps(3);
    EXPECT_TRUE(journal.lines.empty());
}

TEST_F(PhysicsTest, KinematicMovePositionTakesEffectOnTheNextStepAndFiresTriggers) {
    auto& zone = Object("Zone", {0, 0, 0});
    AddBox(zone, Vec3(2), true);
    auto& cart = Object("Cart", {-5, 0, 0});
    AddBox(cart);
    auto& rb = AddBody(cart, false, true);
    AddLog(zone, "zone").logStays = false;
    Steps(2);

    rb.MovePosition({0, 0, 0});
    // Nothing moves until the next step.
    EXPECT_EQ(cart.position(), Vec3(-5, 0, 0));
    Steps(1);
    // That step placed the cart and found it inside the static trigger.
    EXPECT_EQ(cart.position(), Vec3(0, 0, 0));
    EXPECT_EQ(journal.lines, (Lines{"zone: TriggerEnter Cart @3"}));
    journal.Clear();

    // Setting the transform teleports the kinematic body, again seen by the next step.
    cart.SetPosition({5, 0, 0});
    Steps(1);
    EXPECT_EQ(journal.lines, (Lines{"zone: TriggerExit Cart @4"}));
    EXPECT_EQ(cart.position(), Vec3(5, 0, 0));
}

TEST_F(PhysicsTest, AWholeSceneOfCollidersBuiltAtOnceMeetsTheBodiesAlreadyThere) {
    // A scene's load builds its colliders in one go, and they reach the broadphase together:
    // a body that stands still inside one of them must still meet it on the next step, and
    // every one of them must answer queries.
    auto& cart = Object("Cart", {0, 0, 0});
    AddBox(cart);
    AddBody(cart, false, true);
    auto& crate = Object("Crate", {40, 0.6f, 0});
    AddBox(crate);
    AddBody(crate);
    AddLog(crate, "crate");
    Steps(2);
    journal.Clear();

    for (int i = 0; i < 300; ++i)
        AddBox(Object("Post " + std::to_string(i), {3.0f + 0.5f * static_cast<float>(i), 0, 5}),
               Vec3(0.25f));
    auto& zone = Object("Zone", {0, 0, 0});
    AddBox(zone, Vec3(3), true);
    AddLog(zone, "zone").logStays = false;
    auto& floor = Object("Floor", {40, 0, 0});
    AddBox(floor, Vec3(4, 0.2f, 4));

    const auto hits = physics.RaycastAll({0, 0, 5}, {1, 0, 0}, 200);
    ASSERT_EQ(hits.size(), 300u);
    for (size_t i = 0; i < hits.size(); ++i)
        ASSERT_EQ(hits[i].collider->gameObject().name, "Post " + std::to_string(i));
    const auto last = physics.Raycast({200, 0, 5}, {-1, 0, 0}, 200);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->collider->gameObject().name, "Post 299");

    Steps(1);
    EXPECT_EQ(journal.lines,
              (Lines{"zone: TriggerEnter Cart @3", "crate: CollisionEnter Floor @3"}));
}

// A trigger standing still is left out of the step's bounds update; one that moves is
// found where it went.
TEST_F(PhysicsTest, AMovedStaticTriggerMeetsABodyWhereItWent) {
    auto& holder = Object("Holder", {0, 0, 0});
    auto& zone = Object("Zone", {0, 0, 0}, &holder);
    AddBox(zone, Vec3(2), true);
    AddLog(zone, "zone").logStays = false;
    auto& cart = Object("Cart", {10, 0, 0});
    AddBox(cart);
    AddBody(cart, false, true);
    Steps(2);
    EXPECT_TRUE(journal.lines.empty());
    holder.SetLocalPosition({10, 0, 0});
    Steps(1);
    EXPECT_EQ(journal.lines, (Lines{"zone: TriggerEnter Cart @3"}));
}

TEST_F(PhysicsTest, CollisionEnterAndExitCarryTheOtherSideAndTheImpact) {
    auto& floor = Object("Floor", {0, -0.5f, 0});
    AddBox(floor, {10, 1, 10});
    auto& crate = Object("Crate", {0, 0.6f, 0});
    AddBox(crate);
    auto& rb = AddBody(crate);
    rb.SetVelocity({0, -3, 0});
    auto& crateLog = AddLog(crate, "crate");
    auto& floorLog = AddLog(floor, "floor");
    Steps(10);
    // The pair's notices go out in creation order of the colliders: the floor's first.
    ASSERT_EQ(journal.lines,
              (Lines{"floor: CollisionEnter Crate @3", "crate: CollisionEnter Floor @3"}));
    // Each side sees the other, its body, and the velocity it had relative to the other.
    EXPECT_EQ(crateLog.lastEnter.collider, floor.GetComponent<BoxCollider>());
    EXPECT_EQ(crateLog.lastEnter.rigidbody, nullptr);
    EXPECT_EQ(floorLog.lastEnter.rigidbody, &rb);
    EXPECT_LT(crateLog.lastEnter.relativeVelocity.y, -3.0f);
    EXPECT_GT(floorLog.lastEnter.relativeVelocity.y, 3.0f);
    ASSERT_FALSE(crateLog.lastEnter.contacts.empty());
    for (const ContactPoint& c : crateLog.lastEnter.contacts) {
        EXPECT_NEAR(c.normal.y, 1, 1e-4);  // pointing from the floor towards the crate
        EXPECT_LT(c.separation, 0);
        EXPECT_NEAR(c.point.y, 0, 0.05);
    }
    EXPECT_NEAR(floorLog.lastEnter.contacts[0].normal.y, -1, 1e-4);

    // Resting for two seconds keeps the contact: no exit, no second enter.
    journal.Clear();
    Steps(100);
    EXPECT_TRUE(journal.lines.empty());

    // Lifted away, both sides hear the end of it on the next step.
    crate.SetPosition({0, 5, 0});
    Steps(1);
    EXPECT_EQ(journal.lines,
              (Lines{"floor: CollisionExit Crate @111", "crate: CollisionExit Floor @111"}));
    EXPECT_TRUE(crateLog.lastExit.contacts.empty());
}

TEST_F(PhysicsTest, RestingContactsReportOneEnterAndNoFlicker) {
    // Each shape is dropped on the floor and left lying for three seconds: one enter, never
    // an exit, although the solver keeps nudging it in and out by fractions of a millimetre.
    auto& floor = Object("Floor", {0, -0.5f, 0});
    AddBox(floor, {40, 1, 10});
    auto& box = Object("Box", {-10, 1, 0});
    AddBox(box);
    auto& ball = Object("Ball", {0, 1, 0});
    AddSphere(ball, 0.25f);
    auto& pill = Object("Pill", {10, 2, 0});
    auto& capsule = pill.AddComponent<CapsuleCollider>();
    capsule.SetRadius(0.4f);
    capsule.SetHeight(2);
    auto& lying = Object("Lying", {15, 1, 0});
    auto& side = lying.AddComponent<CapsuleCollider>();
    side.SetDirection(0);
    for (GameObject* o : {&box, &ball, &pill, &lying}) {
        AddBody(*o).constraints = RigidbodyConstraints::FreezeRotation;
        AddLog(*o, o->name);
    }
    Steps(150);
    std::sort(journal.lines.begin(), journal.lines.end());
    ASSERT_EQ(journal.lines.size(), 4u);
    for (const auto& l : journal.lines)
        EXPECT_NE(l.find("CollisionEnter Floor"), std::string::npos) << l;
    EXPECT_NEAR(box.position().y, 0.5f, 0.02f);
    EXPECT_NEAR(ball.position().y, 0.25f, 0.02f);
    EXPECT_NEAR(pill.position().y, 1, 0.02f);
    EXPECT_NEAR(lying.position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsTest, ChildCollidersReportToTheirObjectAndToTheBody) {
    // A worker body with a solid capsule, a hand child carrying a trigger, and a foot child
    // carrying a second solid collider, all moving with the body.
    auto& worker = Object("Worker", {0, 0, 0});
    auto& capsule = worker.AddComponent<CapsuleCollider>();
    capsule.SetRadius(0.4f);
    capsule.SetHeight(2);
    auto& rb = AddBody(worker, false);
    auto& hand = Object("Hand", {1.05f, 0, 0}, &worker);
    AddSphere(hand, 0.2f, true);
    auto& foot = Object("Foot", {0, -1.5f, 0}, &worker);
    AddBox(foot, Vec3(0.4f));
    // A static post in the way of the hand (its near face at x = 2.93), and a static sensor
    // in the way of the foot (near face at z = 2.75).
    auto& post = Object("Post", {3.03f, 0, 0});
    AddBox(post, {0.2f, 4, 0.2f}, true);
    auto& step = Object("Step", {0, -1.5f, 3});
    AddBox(step, Vec3(0.5f), true);
    for (GameObject* o : {&worker, &hand, &foot, &post, &step}) {
        std::string who = o->name;
        who[0] = char(std::tolower(who[0]));
        AddLog(*o, who).logStays = false;
    }

    Steps(1);
    // The hand and the capsule never touch: they belong to one body.
    EXPECT_TRUE(journal.lines.empty());
    EXPECT_EQ(hand.GetComponent<SphereCollider>()->attachedRigidbody(), &rb);

    // At 0.1 per step from step 2 on, the hand (reaching x + 1.25) passes 2.93 after step
    // 18, so step 19 reports it: to the hand, to the body's object, and to the post.
    rb.SetVelocity({5, 0, 0});
    Steps(20);
    EXPECT_EQ(journal.lines, (Lines{"hand: TriggerEnter Post @19", "worker: TriggerEnter Post @19",
                                    "post: TriggerEnter Hand @19"}));
    journal.Clear();
    // The hand leaves the thin post at step 25; the capsule (x + 0.4) reaches it at step 28
    // and the foot (x + 0.2) at step 30, each reported to the body's object as well.
    Steps(10);
    EXPECT_EQ(journal.lines,
              (Lines{"hand: TriggerExit Post @25", "worker: TriggerExit Post @25",
                     "post: TriggerExit Hand @25", "worker: TriggerEnter Post @28",
                     "post: TriggerEnter Worker @28", "foot: TriggerEnter Post @30",
                     "worker: TriggerEnter Post @30", "post: TriggerEnter Foot @30"}));

    // Back to the start, now walking along z: only the foot reaches the step, and the notice
    // names the foot, not the capsule.
    worker.SetPosition({0, 0, 0});
    rb.SetVelocity({0, 0, 5});
    Steps(1);
    journal.Clear();
    Steps(29);
    EXPECT_EQ(journal.lines, (Lines{"foot: TriggerEnter Step @58", "worker: TriggerEnter Step @58",
                                    "step: TriggerEnter Foot @58"}));
}

class LayerTest : public PhysicsTest {
protected:
    LayerTest() {
        floor.SetLayer(NameToLayer("Floor"));
        crate.SetLayer(NameToLayer("Item"));
        AddBox(floor, {10, 1, 10});
        AddBox(crate);
        AddBody(crate);
        AddLog(crate, "crate");
    }
    GameObject& floor = Object("Floor", {0, -0.5f, 0});
    GameObject& crate = Object("Crate", {0, 2, 0});
};

TEST_F(LayerTest, CollidingLayersHoldTheCrate) {
    Steps(100);
    EXPECT_NEAR(crate.position().y, 0.5f, 0.02f);
    EXPECT_EQ(journal.lines.size(), 1u);
}

TEST_F(LayerTest, IgnoredLayersFallThroughWithoutNotices) {
    physics.IgnoreLayerCollision(NameToLayer("Floor"), NameToLayer("Item"));
    EXPECT_TRUE(physics.GetIgnoreLayerCollision(NameToLayer("Item"), NameToLayer("Floor")));
    Steps(100);
    EXPECT_LT(crate.position().y, -5);
    EXPECT_TRUE(journal.lines.empty());
}

TEST_F(LayerTest, IgnoringLayersMidContactEndsIt) {
    Steps(100);
    journal.Clear();
    physics.IgnoreLayerCollision(NameToLayer("Floor"), NameToLayer("Item"));
    Steps(1);
    EXPECT_EQ(journal.lines, (Lines{"crate: CollisionExit Floor @101"}));
    // And moving the crate to a layer that still collides with the floor brings it back.
    physics.IgnoreLayerCollision(NameToLayer("Floor"), NameToLayer("Item"), false);
    Steps(100);
    EXPECT_GT(crate.position().y, -1);
}

}  // namespace
}  // namespace tw::test
