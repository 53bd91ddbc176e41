// Ray, sphere and box queries: what they hit, in which order, and the start-overlap rules.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestContext.h"
#include "platform/core/Layers.h"

namespace tw::test {
namespace {

// A row of unit boxes along +x: "Home" around the origin, "Near" at x = 3 and "Far" at
// x = 6, plus a trigger "Mist" at x = 4.5.
class RowTest : public PhysicsTest {
protected:
    RowTest() {
        AddBox(home);
        AddBox(near);
        AddBox(far);
        AddBox(mist, Vec3(1), true);
    }
    GameObject& home = Object("Home", {0, 0, 0});
    GameObject& near = Object("Near", {3, 0, 0});
    GameObject& mist = Object("Mist", {4.5f, 0, 0});
    GameObject& far = Object("Far", {6, 0, 0});

    static std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
        std::vector<std::string> out;
        for (auto& h : hits)
            out.push_back(h.gameObject()->name);
        return out;
    }
};

using NameList = std::vector<std::string>;

TEST_F(RowTest, ARayFromInsideAColliderDoesNotHitIt) {
    auto hit = physics.Raycast({0, 0, 0}, {1, 0, 0}, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject()->name, "Near");
    EXPECT_NEAR(hit->distance, 2.5f, 1e-4);
    EXPECT_NEAR(hit->point.x, 2.5f, 1e-4);
    EXPECT_NEAR(hit->normal.x, -1, 1e-4);
    EXPECT_EQ(Names(physics.RaycastAll({0, 0, 0}, {1, 0, 0}, 100)),
              (NameList{"Near", "Mist", "Far"}));
    // The same ray from just outside Home does hit it.
    auto back = physics.Raycast({-1, 0, 0}, {2, 0, 0}, 100);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->gameObject()->name, "Home");
    EXPECT_NEAR(back->distance, 0.5f, 1e-4);
}

TEST_F(RowTest, TriggersAndLayersFilterHits) {
    far.SetLayer(NameToLayer("Floor"));
    EXPECT_EQ(
        Names(physics.RaycastAll({1, 0, 0}, {1, 0, 0}, 100, kAllLayers, QueryTriggers::Ignore)),
        (NameList{"Near", "Far"}));
    EXPECT_EQ(Names(physics.RaycastAll({1, 0, 0}, {1, 0, 0}, 100, GetMask({"Floor"}))),
              (NameList{"Far"}));
    // "Ignore Raycast" is left out of the default mask only.
    near.SetLayer(NameToLayer("Ignore Raycast"));
    EXPECT_EQ(physics.Raycast({1, 0, 0}, {1, 0, 0})->gameObject()->name, "Mist");
    EXPECT_EQ(physics.Raycast({1, 0, 0}, {1, 0, 0}, 100, kAllLayers)->gameObject()->name, "Near");
    // The distance limit holds.
    EXPECT_FALSE(physics.Raycast({1, 0, 0}, {1, 0, 0}, 1.4f, kAllLayers));
}

TEST_F(RowTest, SweptSphereAndBoxReportStartOverlapsAtDistanceZero) {
    // A sphere of radius 1 at the origin overlaps Home from the start.
    const auto all = physics.SphereCastAll({0, 0, 0}, 1, {2, 0, 0}, 10);
    ASSERT_EQ(Names(all), (NameList{"Home", "Near", "Mist", "Far"}));
    EXPECT_EQ(all[0].distance, 0);
    EXPECT_EQ(all[0].point, Vec3(0));
    EXPECT_EQ(all[0].normal, Vec3(-1, 0, 0));
    EXPECT_NEAR(all[1].distance, 1.5f, 1e-3);  // Near's face at 2.5, less the radius
    EXPECT_NEAR(all[1].point.x, 2.5f, 1e-3);
    EXPECT_NEAR(all[1].normal.x, -1, 1e-3);

    // The single-hit cast passes over what it starts in.
    auto first = physics.SphereCast({0, 0, 0}, 1, {1, 0, 0}, 10);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->gameObject()->name, "Near");
    EXPECT_NEAR(first->distance, 1.5f, 1e-3);

    // A box sweep turned 45 degrees about y: its corner reaches sqrt(2) * 0.5 ahead.
    const auto boxes = physics.BoxCastAll({0, 0, 0}, Vec3(0.5f), {1, 0, 0}, Euler(0, 45, 0), 10);
    ASSERT_EQ(Names(boxes), (NameList{"Home", "Near", "Mist", "Far"}));
    EXPECT_EQ(boxes[0].distance, 0);
    EXPECT_NEAR(boxes[1].distance, 2.5f - std::sqrt(0.5f), 2e-3);
}

TEST_F(RowTest, CastsThatGoNowhereReportOnlyWhatTheyStartIn) {
    struct Case {
        const char* what;
        Vec3 dir;
        float distance;
    };
    for (const Case& c : {Case{"zero direction", Vec3(0), 10}, Case{"zero distance", {1, 0, 0}, 0},
                          Case{"negative distance", {1, 0, 0}, -1}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Names(physics.SphereCastAll({0, 0, 0}, 1, c.dir, c.distance)),
                  (NameList{"Home"}));
        EXPECT_EQ(Names(physics.BoxCastAll({0, 0, 0}, Vec3(1), c.dir, Identity(), c.distance)),
                  (NameList{"Home"}));
        EXPECT_FALSE(physics.SphereCast({0, 0, 0}, 1, c.dir, c.distance));
        EXPECT_FALSE(physics.Raycast({-5, 0, 0}, c.dir, c.distance));
        EXPECT_TRUE(physics.RaycastAll({-5, 0, 0}, c.dir, c.distance).empty());
    }
    // Inputs that are not numbers find nothing rather than crash.
    const float nan = std::nanf("");
    EXPECT_FALSE(physics.Raycast({nan, 0, 0}, {1, 0, 0}));
    EXPECT_TRUE(physics.SphereCastAll({0, 0, 0}, nan, {1, 0, 0}).empty());
    EXPECT_TRUE(physics.OverlapBox({0, 0, 0}, Vec3(kInfinity)).empty());
}

TEST_F(RowTest, EqualDistancesComeInCreationOrder) {
    // Two boxes side by side face the ray at the same distance; creation order decides.
    auto& left = Object("Left", {0, 0, 10});
    auto& right = Object("Right", {0, 0, 10});
    AddBox(left, {1, 1, 1});
    AddBox(right, {1, 1, 1});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Names(physics.RaycastAll({0, 0, 5}, {0, 0, 1}, 10)), (NameList{"Left", "Right"}));
    EXPECT_EQ(Names(physics.SphereCastAll({0, 0, 0}, 0.5f, {0, 0, 1}, 20)),
              (NameList{"Home", "Left", "Right"}));
}

TEST_F(RowTest, OverlapQueriesFindTouchingColliders) {
    auto names = [](const std::vector<Collider*>& cs) {
        NameList out;
        for (auto* c : cs)
            out.push_back(c->gameObject().name);
        return out;
    };
    EXPECT_EQ(names(physics.OverlapSphere({4, 0, 0}, 1.2f)), (NameList{"Near", "Mist"}));
    EXPECT_EQ(names(physics.OverlapSphere({4, 0, 0}, 1.2f, kAllLayers, QueryTriggers::Ignore)),
              (NameList{"Near"}));
    // Creation order of the colliders: Far's box was made before Mist's.
    EXPECT_EQ(names(physics.OverlapBox({4.5f, 0, 0}, {1.8f, 0.1f, 0.1f})),
              (NameList{"Near", "Far", "Mist"}));
    // Halfway between Home and Near, a metre from each.
    EXPECT_TRUE(physics.CheckSphere({1.5f, 0, 0}, 1.1f));
    EXPECT_FALSE(physics.CheckSphere({1.5f, 0, 0}, 0.9f));
}

// A scene's worth of static colliders built in one go, as a load builds them: each is still
// found where it stands, a body dropped on one comes to rest on it, and one removed is gone.
TEST_F(PhysicsTest, ManyCollidersBuiltInOneGoAreEachFoundWhereTheyStand) {
    constexpr int kSide = 24;  // 576 boxes, a large island's worth of walls and floors
    std::vector<GameObject*> boxes;
    for (int i = 0; i < kSide * kSide; ++i) {
        GameObject& o = Object("Box_" + std::to_string(i),
                               {2.0f * float(i % kSide), 0, 2.0f * float(i / kSide)});
        AddBox(o);
        boxes.push_back(&o);
    }
    for (int i = 0; i < kSide * kSide; ++i) {
        const Vec3 at = boxes[size_t(i)]->position();
        const auto down = physics.Raycast(at + Vec3(0, 5, 0), {0, -1, 0}, 10);
        ASSERT_TRUE(down) << boxes[size_t(i)]->name;
        EXPECT_EQ(down->gameObject(), boxes[size_t(i)]);
        EXPECT_NEAR(down->distance, 4.5f, 1e-3);
        const auto around = physics.OverlapSphere(at, 0.3f);
        ASSERT_EQ(around.size(), 1u) << boxes[size_t(i)]->name;
        EXPECT_EQ(&around[0]->gameObject(), boxes[size_t(i)]);
    }
    GameObject& ball = Object("Ball", {2.0f * 5, 3, 2.0f * 7});
    AddSphere(ball);
    AddBody(ball);
    Steps(100);
    EXPECT_NEAR(ball.position().y, 1.0f, 0.05f) << "resting on Box_173";
    GameObject& gone = *boxes[10];
    const Vec3 where = gone.position();
    world.Destroy(&gone);
    Steps(1);
    EXPECT_FALSE(physics.Raycast(where + Vec3(0, 5, 0), {0, -1, 0}, 10));
    EXPECT_TRUE(physics.OverlapSphere(where, 0.3f).empty());
}

TEST_F(PhysicsTest, CollidersFollowTheirTransformAndScale) {
    auto& wall = Object("Wall", {0, 0, 5});
    auto& box = AddBox(wall);
    EXPECT_NEAR(physics.Raycast({0, 0, 0}, {0, 0, 1})->distance, 4.5f, 1e-4);

    // Scale applies to the shape, and the bounds agree.
    wall.SetLocalScale({1, 1, 4});
    Steps(1);
    EXPECT_NEAR(physics.Raycast({0, 0, 0}, {0, 0, 1})->distance, 3, 1e-4);
    EXPECT_EQ(box.bounds().extents, Vec3(0.5f, 0.5f, 2));

    // A static collider moved by its transform is seen at the next step, or at once after
    // SyncTransforms.
    wall.SetPosition({0, 0, 8});
    EXPECT_NEAR(physics.Raycast({0, 0, 0}, {0, 0, 1})->distance, 3, 1e-4);
    physics.SyncTransforms();
    EXPECT_NEAR(physics.Raycast({0, 0, 0}, {0, 0, 1})->distance, 6, 1e-4);

    // So is a parent's move, and a change of the collider's own fields.
    auto& parent = Object("Parent", {0, 0, 0});
    wall.SetParent(&parent);
    parent.SetPosition({0, 0, 2});
    box.SetSize({1, 1, 2});
    Steps(1);
    EXPECT_NEAR(physics.Raycast({0, 0, 0}, {0, 0, 1})->distance, 6, 1e-4);

    // A rotated, offset capsule: bounds from its axis and caps.
    auto& pill = Object("Pill", {10, 0, 0});
    pill.SetEulerAngles({0, 0, 90});
    auto& capsule = pill.AddComponent<CapsuleCollider>();
    capsule.SetCenter({0, 1, 0});
    capsule.SetRadius(0.5f);
    capsule.SetHeight(3);
    const Bounds b = capsule.bounds();
    EXPECT_NEAR(b.center.x, 9, 1e-5);
    EXPECT_NEAR(b.extents.x, 1.5f, 1e-5);
    EXPECT_NEAR(b.extents.y, 0.5f, 1e-5);
    auto hit = physics.Raycast({10, 5, 0}, {-1, 0, 0}, 10, kAllLayers);
    EXPECT_FALSE(hit);
    hit = physics.Raycast({5, 0, 0}, {1, 0, 0}, 10);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.x, 7.5f, 1e-3);
}

// Colliders on one yard share the transforms above them; each change reaches every collider
// below it, and only those.
TEST_F(PhysicsTest, StaticCollidersSharingAncestorsFollowEachChangeAboveThem) {
    auto& yard = Object("Yard", {0, 0, 0});
    auto& row = Object("Row", {0, 0, 10}, &yard);
    auto& left = Object("Left", {-3, 0, 10}, &row);
    auto& right = Object("Right", {3, 0, 10}, &row);
    auto& lone = Object("Lone", {0, 0, 10});
    AddBox(left);
    AddBox(right);
    AddBox(lone);
    Steps(1);
    auto distanceTo = [&](float x) {
        auto hit = physics.Raycast({x, 0, 0}, {0, 0, 1}, 100);
        return hit ? hit->distance : -1.0f;
    };
    EXPECT_NEAR(distanceTo(-3), 9.5f, 1e-4);
    EXPECT_NEAR(distanceTo(3), 9.5f, 1e-4);

    // The top object moves: both children follow, the collider elsewhere stays.
    yard.SetLocalPosition({0, 0, 5});
    Steps(1);
    EXPECT_NEAR(distanceTo(-3), 14.5f, 1e-4);
    EXPECT_NEAR(distanceTo(3), 14.5f, 1e-4);
    EXPECT_NEAR(distanceTo(0), 9.5f, 1e-4);

    // A scale in the middle of the chain reshapes both.
    row.SetLocalScale({1, 1, 3});
    Steps(1);
    EXPECT_NEAR(distanceTo(-3), 13.5f, 1e-4);
    EXPECT_NEAR(distanceTo(3), 13.5f, 1e-4);

    // One moves to another parent, whose move it then follows; the old chain is gone with
    // its objects, and the collider left on it still follows what remains.
    auto& cart = Object("Cart", {0, 0, 20});
    right.SetParent(&cart);
    Steps(1);
    const float before = distanceTo(3);
    world.Destroy(&yard);
    Steps(1);
    EXPECT_LT(distanceTo(-3), 0);
    cart.SetLocalPosition({0, 0, 30});
    Steps(1);
    EXPECT_NEAR(distanceTo(3), before + 10, 1e-4);
    EXPECT_NEAR(distanceTo(0), 9.5f, 1e-4);
}

TEST_F(PhysicsTest, ALayerTriggerFlagOrShapeChangedOnAStandingColliderTakesEffect) {
    // Nothing moves here: each change alone must reach the physics world by the next step.
    auto& wall = Object("Wall", {0, 0, 10});
    BoxCollider& box = AddBox(wall);
    Steps(1);
    auto distance = [&](uint32_t mask = ~0u, bool withTriggers = true) {
        auto hit = physics.Raycast({0, 0, 0}, {0, 0, 1}, 100, mask,
                                   withTriggers ? QueryTriggers::Collide : QueryTriggers::Ignore);
        return hit ? hit->distance : -1.0f;
    };
    EXPECT_NEAR(distance(), 9.5f, 1e-4);
    wall.SetLayer(5);
    Steps(1);
    EXPECT_LT(distance(~(1u << 5)), 0) << "the layer left out of the query";
    EXPECT_NEAR(distance(1u << 5), 9.5f, 1e-4);
    box.SetIsTrigger(true);
    Steps(1);
    EXPECT_LT(distance(~0u, false), 0) << "now a trigger";
    box.SetIsTrigger(false);
    box.SetSize({1, 1, 4});
    Steps(1);
    EXPECT_NEAR(distance(), 8, 1e-4) << "a deeper box";
    box.SetCenter({0, 0, -2});
    Steps(1);
    EXPECT_NEAR(distance(), 6, 1e-4);
}

TEST_F(PhysicsTest, QueriesNameTheChildColliderOfABody) {
    auto& cart = Object("Cart", {0, 0, 0});
    AddBody(cart, false);
    AddBox(cart);
    auto& mast = Object("Mast", {0, 2, 0}, &cart);
    AddBox(mast, {0.2f, 2, 0.2f});
    Steps(1);
    auto hit = physics.Raycast({-5, 2, 0}, {1, 0, 0});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject(), &mast);
    EXPECT_EQ(hit->rigidbody(), cart.GetComponent<Rigidbody>());
    EXPECT_EQ(physics.Raycast({-5, 0, 0}, {1, 0, 0})->gameObject(), &cart);
    auto hits = physics.SphereCastAll({-5, 1, 0}, 1.2f, {1, 0, 0}, 10);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(physics.OverlapSphere({0, 3, 0}, 0.5f),
              (std::vector<Collider*>{mast.GetComponent<BoxCollider>()}));
}

}  // namespace
}  // namespace tw::test
