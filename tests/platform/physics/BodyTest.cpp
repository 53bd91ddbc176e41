// Rigid bodies: gravity and contacts, the force modes, drag, constraints and moves.
#include <gtest/gtest.h>

#include "PhysicsTestContext.h"

namespace tw::test {
namespace {

TEST_F(PhysicsTest, ABoxDroppedOnTheFloorComesToRestOnIt) {
    auto& floor = Object("Floor", {0, -0.5f, 0});
    AddBox(floor, {10, 1, 10});
    auto& crate = Object("Crate", {0, 3, 0});
    crate.SetEulerAngles({0, 30, 0});
    AddBox(crate);
    auto& rb = AddBody(crate);
    EXPECT_EQ(physics.gravity(), Vec3(0, -9.81f, 0));

    // Half a second of free fall: each step adds g dt to the velocity, then moves by it, so
    // after 25 steps it has dropped g dt^2 (1 + 2 + ... + 25).
    Steps(25);
    EXPECT_NEAR(crate.position().y, 3 - 9.81f * 0.02f * 0.02f * 325, 1e-3);
    EXPECT_NEAR(rb.velocity().y, -9.81f * 0.5f, 1e-3);
    // Two seconds later it lies on the floor, face down, still.
    Steps(100);
    EXPECT_NEAR(crate.position().y, 0.5f, 0.02f);
    EXPECT_NEAR(crate.position().x, 0, 0.01f);
    EXPECT_LT(glm::length(rb.velocity()), 0.05f);
    EXPECT_LT(Angle(crate.rotation(), Euler(0, 30, 0)), 1.0f);
}

TEST_F(PhysicsTest, ABodyLongAtRestFallsWhenItsFloorIsSwitchedOff) {
    auto& floor = Object("Floor", {0, -0.5f, 0});
    auto& ground = AddBox(floor, {10, 1, 10});
    auto& crate = Object("Crate", {0, 0.5f, 0});
    AddBox(crate);
    AddBody(crate);
    AddLog(crate, "crate");
    // Three seconds still: long enough for a body to fall asleep, were bodies let to sleep.
    Steps(150);
    journal.Clear();
    ground.SetEnabled(false);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"crate: CollisionExit Floor @151"}));
    Steps(10);
    EXPECT_LT(crate.position().y, 0.3f);
}

TEST_F(PhysicsTest, ForceModesChangeVelocityOnTheNextStep) {
    struct Case {
        ForceMode mode;
        float expected;  // dv of a push of 10 on a 2 kg body over one 0.02 s step
    };
    const Case cases[] = {{ForceMode::Force, 10 * 0.02f / 2},
                          {ForceMode::Acceleration, 10 * 0.02f},
                          {ForceMode::Impulse, 10.0f / 2},
                          {ForceMode::VelocityChange, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        auto& o = Object("Puck", Vec3(0, 0, 100 * float(int(c.mode))));
        AddSphere(o);
        auto& rb = AddBody(o, false);
        rb.mass = 2;
        rb.SetVelocity({1, 0, 0});
        Steps(1);
        rb.AddForce({10, 0, 0}, c.mode);
        // Queued: nothing changes before the step.
        EXPECT_EQ(rb.velocity(), Vec3(1, 0, 0));
        Steps(1);
        EXPECT_NEAR(rb.velocity().x, 1 + c.expected, 1e-5);
        // The push was for one step only.
        Steps(1);
        EXPECT_NEAR(rb.velocity().x, 1 + c.expected, 1e-5);
        world.Destroy(&o);
    }
}

TEST_F(PhysicsTest, LinearDragScalesVelocityEachStepClampedAtZero) {
    struct Case {
        float drag;
        float afterOne, afterTwo;  // from 10 m/s, 0.02 s steps
    };
    const Case cases[] = {{0, 10, 10}, {5, 9, 8.1f}, {25, 5, 2.5f}, {50, 0, 0}, {400, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drag);
        auto& o = Object("Puck", Vec3(0, 0, 100 * c.drag));
        AddSphere(o);
        auto& rb = AddBody(o, false);
        rb.drag = c.drag;
        rb.SetVelocity({10, 0, 0});
        Steps(1);
        EXPECT_NEAR(rb.velocity().x, c.afterOne, 1e-4);
        Steps(1);
        EXPECT_NEAR(rb.velocity().x, c.afterTwo, 1e-4);
        world.Destroy(&o);
    }
}

TEST_F(PhysicsTest, ConstraintsFreezeAxes) {
    auto& ramp = Object("Ramp", {0, 0, 0});
    ramp.SetEulerAngles({0, 0, 20});
    AddBox(ramp, {20, 1, 20});
    // A ball dropped on a slope rolls off sideways, unless its x is frozen.
    auto& free = Object("Free", {-2, 2, 0});
    AddSphere(free);
    AddBody(free);
    auto& held = Object("Held", {2, 2, 0});
    AddSphere(held);
    auto& rb = AddBody(held);
    rb.constraints = RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotation;
    Steps(100);
    EXPECT_LT(free.position().x, -3);
    EXPECT_EQ(held.position().x, 2);
    EXPECT_EQ(rb.angularVelocity(), Vec3(0));
    rb.SetVelocity({5, 1, 0});
    EXPECT_EQ(rb.velocity().x, 0);
}

TEST_F(PhysicsTest, MovesAndTeleportsOfADynamicBody) {
    auto& ball = Object("Ball", {0, 10, 0});
    AddSphere(ball);
    auto& rb = AddBody(ball, false);
    rb.SetVelocity({1, 0, 0});
    Steps(1);
    EXPECT_NEAR(ball.position().x, 0.02f, 1e-6);

    // MovePosition places it at the next step, keeping its velocity.
    rb.MovePosition({5, 10, 0});
    rb.MoveRotation(Euler(0, 90, 0));
    Steps(1);
    EXPECT_NEAR(ball.position().x, 5.02f, 1e-5);
    EXPECT_LT(Angle(ball.rotation(), Euler(0, 90, 0)), 0.01f);
    EXPECT_NEAR(rb.velocity().x, 1, 1e-6);

    // Setting the transform teleports it, velocity kept too.
    ball.SetPosition({-5, 10, 0});
    Steps(1);
    EXPECT_NEAR(ball.position().x, -4.98f, 1e-5);
}

TEST_F(PhysicsTest, KinematicBodiesIgnoreGravityAndForcesAndPushDynamicOnes) {
    auto& paddle = Object("Paddle", {0, 0, 0});
    AddBox(paddle, {1, 4, 4});
    auto& kin = AddBody(paddle, true, true);
    auto& ball = Object("Ball", {1.2f, 0, 0});
    AddSphere(ball);
    auto& rb = AddBody(ball, false);
    kin.AddForce({100, 0, 0}, ForceMode::VelocityChange);
    Steps(5);
    EXPECT_EQ(paddle.position(), Vec3(0));

    // Sweeping the paddle into the ball shoves it along +x.
    for (int i = 1; i <= 10; ++i) {
        kin.MovePosition({0.1f * float(i), 0, 0});
        Steps(1);
    }
    EXPECT_NEAR(paddle.position().x, 1, 1e-5);
    EXPECT_GT(ball.position().x, 1.95f);
    EXPECT_GT(rb.velocity().x, 0);
}

TEST_F(PhysicsTest, ChangingBodyAndColliderFieldsAtRunTime) {
    auto& floor = Object("Floor", {0, -0.5f, 0});
    AddBox(floor, {10, 1, 10});
    auto& coin = Object("Coin", {0, 2, 0});
    auto& sphere = AddSphere(coin, 0.25f);
    auto& rb = AddBody(coin);
    Steps(100);
    EXPECT_NEAR(coin.position().y, 0.25f, 0.02f);

    // Turned kinematic, the coin stays where it is; a bigger trigger radius pushes nothing.
    rb.isKinematic = true;
    sphere.SetRadius(2);
    sphere.SetIsTrigger(true);
    auto& log = AddLog(floor, "floor");
    log.logStays = false;
    Steps(20);
    EXPECT_NEAR(coin.position().y, 0.25f, 0.02f);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"floor: CollisionExit Coin @101",
                                                       "floor: TriggerEnter Coin @101"}));

    // Dynamic again and solid, with gravity off: it floats.
    journal.Clear();
    rb.isKinematic = false;
    rb.useGravity = false;
    sphere.SetIsTrigger(false);
    sphere.SetRadius(0.25f);
    rb.SetVelocity(Vec3(0));
    coin.SetPosition({0, 3, 0});
    Steps(20);
    EXPECT_NEAR(coin.position().y, 3, 1e-5);

    // Without its Rigidbody the collider is static: nothing moves it, and it no longer
    // touches the static floor.
    rb.useGravity = true;
    rb.SetEnabled(false);
    EXPECT_EQ(coin.GetComponent<SphereCollider>()->attachedRigidbody(), nullptr);
    Steps(20);
    EXPECT_NEAR(coin.position().y, 3, 1e-5);
    rb.SetEnabled(true);
    Steps(100);
    EXPECT_NEAR(coin.position().y, 0.25f, 0.02f);
}

}  // namespace
}  // namespace tw::test
