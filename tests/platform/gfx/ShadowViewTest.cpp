// The shadow map covers what the camera sees of the ground, on a tall phone screen as on a
// wide one, and no more than that: not the whole island.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/gfx/View.h"

namespace tw::test {
namespace {

constexpr int kMap = 2048;

struct Case {
    const char* name;
    Vec3 position;
    Vec3 euler;
    float fov;
    float aspect;
};

// The follow camera of the levels (34 up, 24 back, pitched 55 degrees), a close-up, a flat
// look toward the horizon, each on a phone held upright and turned.
const Case kCases[] = {
    {"follow, upright phone", {40, 34, -24}, {55, 0, 0}, 60, 1080.0f / 1920},
    {"follow, turned phone", {40, 34, -24}, {55, 0, 0}, 60, 1920.0f / 1080},
    {"follow, tall 20:9", {-300, 34, 500}, {55, 0, 0}, 60, 1080.0f / 2400},
    {"close-up, yawed", {5, 12, 3}, {35, 120, 0}, 40, 1080.0f / 1920},
    {"toward the horizon", {0, 8, 0}, {10, -30, 0}, 60, 1080.0f / 1920},
};

Vec3 Clip(const Mat4& m, Vec3 p) {
    const Vec4 c = m * Vec4(p, 1);
    return Vec3(c) / c.w;
}

TEST(ShadowViewTest, EveryVisiblePointOfTheGroundIsInsideTheShadowMap) {
    const Vec3 light = glm::normalize(Euler(50, -35, 0) * kForward);
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        ViewPose view;
        view.position = k.position;
        view.rotation = Euler(k.euler);
        view.fieldOfView = k.fov;
        const Mat4 m = ShadowViewProjection(view, k.aspect, light, kMap);
        const Vec2 size(k.aspect * 1000, 1000);
        int seen = 0;
        for (int i = 0; i <= 10; ++i)
            for (int j = 0; j <= 10; ++j) {
                const Vec3 dir =
                    ScreenPointToDirection(view, size, Vec2(i * 100 * k.aspect, j * 100));
                // The floor, a grave's bottom and a roof, within the shadow distance.
                for (float y : {0.0f, -5.0f, 8.0f}) {
                    if (dir.y >= -1e-4f || view.position.y <= y)
                        continue;
                    const float t = (y - view.position.y) / dir.y;
                    if (t > 150)
                        continue;
                    const Vec3 c = Clip(m, view.position + dir * t);
                    ++seen;
                    EXPECT_LE(std::abs(c.x), 1.0f) << "screen " << i << "," << j << " y " << y;
                    EXPECT_LE(std::abs(c.y), 1.0f) << "screen " << i << "," << j << " y " << y;
                    EXPECT_LE(std::abs(c.z), 1.0f) << "screen " << i << "," << j << " y " << y;
                    // A caster 10 units towards the light still writes its depth.
                    const Vec3 caster = Clip(m, view.position + dir * t - light * 10.0f);
                    EXPECT_GE(caster.z, -1.0f);
                }
            }
        EXPECT_GT(seen, 20);
    }
}

TEST(ShadowViewTest, TheMapIsTheViewsFootprintAndHoldsStillAsTheCameraFollows) {
    const Vec3 light = glm::normalize(Euler(50, -35, 0) * kForward);
    ViewPose view;
    view.position = {0, 34, -24};
    view.rotation = Euler(55, 0, 0);
    const Mat4 a = ShadowViewProjection(view, 1080.0f / 1920, light, kMap);
    // One texel wide in world units: a 1,600-tile island is 720 across; the view sees far
    // less of it.
    const float side = 2 / std::abs(a[0][0]);
    EXPECT_LT(side, 200);
    // A sideways move of the camera moves the map by whole texels: the same point of the
    // ground lands on the same place within a texel.
    const float texel = side / kMap;
    for (float dx : {0.37f, 5.1f, 123.4f}) {
        ViewPose moved = view;
        moved.position.x += dx;
        const Mat4 b = ShadowViewProjection(moved, 1080.0f / 1920, light, kMap);
        EXPECT_NEAR(2 / std::abs(b[0][0]), side, 1e-3f);
        const Vec3 p(3.3f, 0, 20.2f);
        const Vec2 ta = (Vec2(Clip(a, p)) * 0.5f + 0.5f) * float(kMap);
        const Vec2 tb = (Vec2(Clip(b, p)) * 0.5f + 0.5f) * float(kMap);
        const Vec2 shift = tb - ta;
        EXPECT_NEAR(shift.x, std::round(shift.x), 0.02f) << dx;
        EXPECT_NEAR(shift.y, std::round(shift.y), 0.02f) << dx;
        (void)texel;
    }
}

}  // namespace
}  // namespace tw::test
