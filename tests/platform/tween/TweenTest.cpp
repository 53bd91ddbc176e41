// Tween timing, the swing paths of punch, shake and jump, rotation modes, rewind and kill,
// and what happens when a target goes away.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/tween/TweenFactory.h"
#include "platform/tween/TweenPath.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// The tolerance bounds each axis on its own, not the distance between the two vectors. These are
// EXPECT checks, so a mismatch on x still lets y and z be reported.
void ExpectVecNear(Vec3 actual, Vec3 expected, float tol, const std::string& what = "") {
    EXPECT_NEAR(actual.x, expected.x, tol) << what;
    EXPECT_NEAR(actual.y, expected.y, tol) << what;
    EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

// Frame times that add up exactly in binary, so progress lands on exact fractions.
constexpr float kEighth = 0.125f;

// --- Easing ------------------------------------------------------------------------------

TEST(EaseTest, EveryCurveIsNamedAndRunsFromZeroToOne) {
    // The walk takes InOutBounce to be the last enumerator and the values to run without gaps from
    // 0. A curve added after it would go untested.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        const Ease e = static_cast<Ease>(i);
        EXPECT_FALSE(EnumName(e).empty()) << "ease " << i << " has no name for level data";
        // Equality is exact on purpose: a curve must give 0 and 1 to the bit at its ends. Times of
        // -0.5 and 1.5 must give the same values, so time is clamped even for curves that leave
        // the 0 to 1 range on their way.
        EXPECT_EQ(Evaluate(e, 0), 0.0f) << EnumName(e);
        EXPECT_EQ(Evaluate(e, 1), 1.0f) << EnumName(e);
        EXPECT_EQ(Evaluate(e, -0.5f), 0.0f) << EnumName(e);
        EXPECT_EQ(Evaluate(e, 1.5f), 1.0f) << EnumName(e);
    }
}

TEST(EaseTest, CurvesMatchTheirFormulas) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    // Expected values are worked out by hand, not taken from Evaluate. OutBounce reaches 1 at t =
    // 1/2.75, where its first parabola ends, since 7.5625 / 2.75^2 = 1; at 0.5 it is on the second
    // one, at about 0.766. OutElastic at 0.1 has decayed to 2^-1 = 0.5, times sin(30 degrees) =
    // 0.5, plus 1, which gives 1.25.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuint, 0.5f, 1 - 0.03125f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutCubic, 0.75f, 1 - 0.0625f},
        {Ease::InSine, 0.5f, 1 - std::cos(0.25f * 3.14159265f)},
        {Ease::OutSine, 0.5f, std::sin(0.25f * 3.14159265f)},
        {Ease::InExpo, 0.5f, std::pow(2.0f, -5.0f)},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
        {Ease::OutBounce, 1 / 2.75f, 1.0f},
        {Ease::OutBounce, 0.5f, 7.5625f * (0.5f - 1.5f / 2.75f) * (0.5f - 1.5f / 2.75f) + 0.75f},
        {Ease::InBounce, 0.5f,
         1 - (7.5625f * (0.5f - 1.5f / 2.75f) * (0.5f - 1.5f / 2.75f) + 0.75f)},
        {Ease::OutElastic, 0.1f, 1 + 0.5f * std::sin((1 - 0.75f) * 2 * 3.14159265f / 3)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5f) << EnumName(c.ease) << " at " << c.t;
    // Every in-out curve is symmetric about its middle.
    for (Ease e : {Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart,
                   Ease::InOutQuint, Ease::InOutExpo, Ease::InOutCirc, Ease::InOutBack,
                   Ease::InOutElastic, Ease::InOutBounce}) {
        EXPECT_NEAR(Evaluate(e, 0.5f), 0.5f, 1e-5f) << EnumName(e);
        // 0.2 and 0.8 lie equally far from the middle, so symmetry means their values add up to 1.
        EXPECT_NEAR(Evaluate(e, 0.2f) + Evaluate(e, 0.8f), 1.0f, 1e-5f) << EnumName(e);
    }
    // Back overshoots past the end before settling, and dips below the start going in.
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f);
    EXPECT_LT(Evaluate(Ease::InBack, 0.3f), 0.0f);
}

// --- Swing paths -------------------------------------------------------------------------

TEST(TweenPathTest, SwingCountFollowsVibratoTimesDuration) {
    struct Case {
        int vibrato;
        float duration;
        int expected;
    };
    // The product is cut down to a whole number and never goes below 2, as a swing out needs one
    // back. 10 x 0.45 = 4.5 gives 4, while 1 x 0.8 and 0 x 0.35 are both raised to 2.
    for (const Case& c : {Case{10, 0.3f, 3}, Case{1, 0.8f, 2}, Case{0, 0.35f, 2},
                          Case{10, 1.0f, 10}, Case{5, 0.4f, 2}, Case{10, 0.45f, 4}})
        EXPECT_EQ(SwingCount(c.vibrato, c.duration), c.expected)
            << c.vibrato << " x " << c.duration;
}

TEST(TweenPathTest, PunchSwingsOutThenAlternatesWithFallingStrength) {
    const Vec3 punch(0, 2, 0);
    const OffsetPath p = PunchPath(punch, 1.0f, 6, 0.5f);  // N = 6
    ASSERT_EQ(p.offsets.size(), 6u);
    EXPECT_EQ(p.segmentEase, Ease::OutQuad);
    // Strength 2, falling by 2/6 per segment: odd segments go back by s x elasticity.
    const float s[] = {2, 2 - 2 / 6.0f, 2 - 4 / 6.0f, 2 - 6 / 6.0f, 2 - 8 / 6.0f};
    ExpectVecNear(p.offsets[0], punch, 1e-6f, "first swing is the whole punch");
    // The strengths in s are 2, 1.667, 1.333, 1 and 0.667. With an elasticity of 0.5 the y offsets
    // become 2, -0.833, 1.333, -0.5 and 0.667: only the swings back are scaled by elasticity.
    ExpectVecNear(p.offsets[1], Vec3(0, -s[1] * 0.5f, 0), 1e-6f);
    ExpectVecNear(p.offsets[2], Vec3(0, s[2], 0), 1e-6f);
    ExpectVecNear(p.offsets[3], Vec3(0, -s[3] * 0.5f, 0), 1e-6f);
    ExpectVecNear(p.offsets[4], Vec3(0, s[4], 0), 1e-6f);
    // The last offset does not follow the falling strength, which would still be 2 - 10/6 = 0.333
    // here. It is a plain zero, compared exactly, so that a punch can end on its start value
    // without rounding.
    EXPECT_EQ(p.offsets[5], Vec3(0));
    // Segment i lasts a time proportional to i + 1: ends at 1/21, 3/21, 6/21, ... 21/21.
    const float ends[] = {1, 3, 6, 10, 15, 21};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(p.ends[i], ends[i] / 21.0f, 1e-6f) << i;
    // Exactly 1 and not merely close to it, so that the last segment covers progress right up to
    // the end.
    EXPECT_EQ(p.ends.back(), 1.0f);
    EXPECT_EQ(p.At(1), Vec3(0));
}

TEST(TweenPathTest, ShakeTurnsAboutHalfWayAroundEachSwingAndFades) {
    struct Case {
        float randomness;
        bool fadeOut;
    };
    for (const Case& c : {Case{0, true}, Case{30, true}, Case{90, false}}) {
        // A new generator with the same seed for each case keeps the directions repeatable and
        // independent of how many numbers an earlier case drew.
        Random rng(7);
        const OffsetPath p = ShakePath(Vec3(1), 1.0f, 8, c.randomness, c.fadeOut, rng);
        ASSERT_EQ(p.offsets.size(), 8u);
        EXPECT_EQ(p.offsets.back(), Vec3(0));
        // The last offset is left out: it is zero, so it has neither a direction to measure nor
        // the length the formula gives.
        for (size_t i = 0; i + 1 < p.offsets.size(); ++i) {
            // A strength of 1 on every axis gives a first swing of length 1, not the square root
            // of 3. With fade-out the 8 segments then shrink by 1/8 each: 1, 0.875, 0.75 and so on
            // down to 0.25 at i = 6.
            const float expectedLength = c.fadeOut ? 1 - static_cast<float>(i) / 8 : 1;
            EXPECT_NEAR(glm::length(p.offsets[i]), expectedLength, 1e-4f) << i;
            if (i == 0)
                continue;
            // The angle to the reversed previous direction is at most `randomness`.
            const float cosine = glm::dot(Normalized(p.offsets[i]), -Normalized(p.offsets[i - 1]));
            // Rounding can push the cosine of two opposite directions just above 1, where acos
            // returns NaN, hence the cap. The slack of 0.05 degrees is needed because acos is
            // steep there: a cosine one float step below 1 already reads as about 0.02 degrees.
            const float angle = glm::degrees(std::acos(std::fmin(1.0f, cosine)));
            EXPECT_LE(angle, c.randomness + 0.05f) << "segment " << i;
        }
        // With fade-out later segments last longer; without, all are equal.
        const float first = p.ends[0], second = p.ends[1] - p.ends[0];
        if (c.fadeOut)
            EXPECT_NEAR(second, 2 * first, 1e-5f);
        else
            EXPECT_NEAR(second, first, 1e-5f);
    }
}

// --- Tweens in a world -------------------------------------------------------------------

class TweenTest : public SceneFixture {
protected:
    Tweens& tweens() { return world.System<Tweens>(); }
};

TEST_F(TweenTest, DefaultsEaseOutQuadAndKillOnComplete) {
    auto& obj = world.CreateObject("Box");
    Tween t = tween::Move(obj, {8, 0, 0}, 1);
    Frames(2, kEighth);
    // No ease is set, so this pins the default. Two eighths make a progress of 0.25, for which
    // out-quad gives 1 - 0.75^2 = 0.4375, so x is 3.5.
    EXPECT_NEAR(obj.position().x, 8 * Evaluate(Ease::OutQuad, 0.25f), 1e-5f);
    EXPECT_TRUE(t.IsPlaying());
    // Eight eighths add up to exactly 1 s, so the tween completes on this last frame and not one
    // frame later.
    Frames(6, kEighth);
    EXPECT_EQ(obj.position(), Vec3(8, 0, 0)) << "the end value is written exactly";
    EXPECT_FALSE(t.IsActive()) << "killed on completion by default";
    EXPECT_EQ(tweens().liveCount(), 0u);
}

TEST_F(TweenTest, PunchSwingsToStartPlusPunchFirstAndEndsExactlyAtStart) {
    auto& obj = world.CreateObject("Icon");
    // None of these numbers has an exact binary form, so adding an offset and taking it off again
    // could leave a rounding error that the bit for bit check at the end would catch.
    obj.SetLocalScale(Vec3(1.1f, 0.9f, 1.3f));
    const Vec3 start = obj.localScale;
    // N = int(10 x 0.3) = 3 swings lasting 1/6, 2/6 and 3/6 of 0.3 s: the first ends at 0.05 s.
    Tween t = tween::PunchScale(obj, Vec3(0.3f), 0.3f, 10, 1);
    Frames(3);
    ExpectVecNear(obj.localScale, start + Vec3(0.3f), 1e-4f, "at the end of the first swing");
    // The second swing goes back past the start by the decayed strength.
    float lowest = obj.localScale.x;
    // These 15 frames bring the total to 18, or 0.3 s, the whole punch. On each axis the second
    // swing has a strength of 0.3 x 2/3 = 0.2 and elasticity 1, so the scale gets down to about
    // 0.2 below the start, well past the 0.1 asked for.
    for (int i = 0; i < 15; ++i) {
        Frames(1);
        lowest = std::min(lowest, obj.localScale.x);
    }
    EXPECT_LT(lowest, start.x - 0.1f) << "swings back past the start";
    EXPECT_FALSE(t.IsActive());
    EXPECT_EQ(obj.localScale, start) << "bit for bit";
}

TEST_F(TweenTest, PunchesOfPositionAndRotationEndExactlyAtTheirStart) {
    auto& obj = world.CreateObject("Lid");
    obj.SetLocalPosition({1.5f, -2.25f, 3.1f});
    obj.SetLocalEulerAngles({12, 34, 56});
    const Vec3 p0 = obj.localPosition;
    const Quat r0 = obj.localRotation;
    // An elastic curve runs beyond 1 before it settles, so this punch also shows that an
    // overshooting ease leaves the end position exact.
    tween::PunchPosition(obj, {0, 1, 0}, 0.4f, 5, 1).SetEase(Ease::OutElastic);
    tween::PunchRotation(obj, {0, 0, 30}, 0.4f, 5, 1);
    // Checks at 0.05 s that both punches really moved the object; otherwise the equality checks
    // after the end would also hold for tweens that did nothing.
    Frames(3);
    EXPECT_NE(obj.localPosition, p0);
    EXPECT_GT(Angle(obj.localRotation, r0), 1.0f);
    Step(0.5);
    EXPECT_EQ(obj.localPosition, p0);
    EXPECT_EQ(obj.localRotation, r0);
}

TEST_F(TweenTest, JumpRisesJumpPowerAboveTheStraightLine) {
    struct Case {
        int jumps;
        int frames;  // of 1/8 s, in a 1 s jump
        float hop;   // expected height above the straight line, in jump powers
    };
    const Case cases[] = {
        {1, 4, 1.0f},                           // one jump peaks halfway
        {1, 2, Evaluate(Ease::OutQuad, 0.5f)},  // rising on half an out-quad
        {1, 6, Evaluate(Ease::OutQuad, 0.5f)},  // falling is its mirror
        {2, 2, 1.0f},                           // two jumps peak at 1/4 and 3/4
        {2, 4, 0.0f},                           // and touch the line between
        {2, 6, 1.0f},
    };
    for (const Case& c : cases) {
        auto& obj = world.CreateObject("Clod");
        obj.SetPosition({0, 1, 0});
        // The straight line climbs from y = 1 to y = 3, which is the 1 + 2u taken off below. One
        // jump at u = 0.25 is halfway up its rise: 0.75 of the jump power of 3 is 2.25, so y is
        // 1.5 + 2.25 = 3.75.
        tween::Jump(obj, {4, 3, -8}, 3, c.jumps, 1).SetEase(Ease::Linear);
        Frames(c.frames, kEighth);
        const float u = c.frames * kEighth;
        const Vec3 p = obj.position();
        EXPECT_NEAR(p.x, 4 * u, 1e-5f);
        EXPECT_NEAR(p.z, -8 * u, 1e-5f);
        EXPECT_NEAR(p.y - (1 + 2 * u), 3 * c.hop, 1e-5f) << c.jumps << " jumps after " << u << " s";
        // At most 6 of the 8 eighths have passed, so the tween is still running; destroying its
        // target ends it before the next case. The frame of 0 s runs the world once without adding
        // time.
        world.Destroy(&obj);
        Frames(1, 0);
    }
}

TEST_F(TweenTest, JumpEaseBendsTheWholeArcAndLandsOnTarget) {
    auto& parent = world.CreateObject("Pile");
    // The parent is shifted so that local and world positions differ: a jump that mixed them up
    // would land 10 units off.
    parent.SetLocalPosition({10, 0, 0});
    auto& obj = world.CreateObject("Item", &parent);
    tween::LocalJump(obj, {0, 2, 0}, 1, 1, 1).SetEase(Ease::InQuad);
    Frames(4, kEighth);
    // At half time an in-quad has covered a quarter of the way: the hop is still rising.
    EXPECT_NEAR(obj.localPosition.y, 2 * 0.25f + Evaluate(Ease::OutQuad, 0.5f), 1e-5f);
    Frames(4, kEighth);
    EXPECT_EQ(obj.localPosition, Vec3(0, 2, 0));
    EXPECT_EQ(obj.position(), Vec3(10, 2, 0));
}

TEST_F(TweenTest, RotateModesTakeTheirOwnWay) {
    struct Case {
        RotateMode mode;
        float fromYaw, toYaw;
        float quarterYaw;  // after a quarter of a linear tween
        float endYaw;
    };
    // Fast and Shortest both take the short way round, so 0 to 270 runs backwards through -22.5.
    // LocalAxisAdd treats the angle as an amount to add: a quarter of 360 on top of 30 gives 120,
    // and the end at 390 is the same rotation as 30.
    const Case cases[] = {
        {RotateMode::Fast, 350, 10, 355, 10},     // wraps: +20, not -340
        {RotateMode::Fast, 10, 350, 5, 350},      // -20
        {RotateMode::Fast, 0, 270, -22.5f, 270},  // -90
        {RotateMode::Shortest, 0, 270, -22.5f, 270},
        {RotateMode::LocalAxisAdd, 30, 360, 120, 30},  // a full turn added to the start
    };
    for (const Case& c : cases) {
        auto& obj = world.CreateObject("Spinner");
        obj.SetLocalEulerAngles({0, c.fromYaw, 0});
        tween::LocalRotate(obj, {0, c.toYaw, 0}, 1, c.mode).SetEase(Ease::Linear);
        Frames(2, kEighth);
        // Rotations are compared by the angle between them, not by yaw, because -22.5 and 337.5
        // degrees are the same rotation.
        EXPECT_LT(Angle(obj.localRotation, Euler(0, c.quarterYaw, 0)), 0.01f)
            << EnumName(c.mode) << " " << c.fromYaw << " -> " << c.toYaw
            << " at a quarter: " << obj.localEulerAngles().y;
        Frames(6, kEighth);
        EXPECT_LT(Angle(obj.localRotation, Euler(0, c.endYaw, 0)), 0.01f) << EnumName(c.mode);
        world.Destroy(&obj);
        Frames(1, 0);
    }
}

TEST_F(TweenTest, FastRotateInterpolatesEachEulerAngle) {
    // Fast mode moves the Euler angles, not the quaternion: half of (90, 90, 0) is (45, 45, 0).
    auto& obj = world.CreateObject("Arrow");
    tween::Rotate(obj, {90, 90, 0}, 1).SetEase(Ease::Linear);
    Frames(4, kEighth);
    EXPECT_LT(Angle(obj.rotation(), Euler(45, 45, 0)), 0.01f);
    // Makes sure the check above can tell the two ways apart. The full rotation is a turn of 120
    // degrees about a slanted axis, and slerp would be at 60 degrees about that same axis, which
    // is not (45, 45, 0).
    EXPECT_GT(Angle(obj.rotation(), glm::slerp(Identity(), Euler(90, 90, 0), 0.5f)), 1.0f);
}

TEST_F(TweenTest, RewindReturnsToStartAndPauses) {
    auto& obj = world.CreateObject("Icon");
    obj.SetLocalPosition({1, 2, 3});
    Tween t = tween::LocalMove(obj, {5, 2, 3}, 1).SetEase(Ease::Linear);
    Frames(4, kEighth);
    ASSERT_NEAR(obj.localPosition.x, 3, 1e-5f);
    t.Rewind();
    // Rewind writes the start value at once; no frame has to pass first.
    EXPECT_EQ(obj.localPosition, Vec3(1, 2, 3));
    EXPECT_TRUE(t.IsActive());
    EXPECT_FALSE(t.IsPlaying());
    Frames(4, kEighth);
    EXPECT_EQ(obj.localPosition, Vec3(1, 2, 3)) << "stays paused";
    t.Play();
    Frames(2, kEighth);
    // A quarter of the way from 1 to 5 is 2. Had the tween kept its earlier half of progress, x
    // would be 4.
    EXPECT_NEAR(obj.localPosition.x, 2, 1e-5f) << "plays again from the start";
}

TEST_F(TweenTest, OnlyATweenStillAliveCanRewind) {
    struct Case {
        bool autoKill;
        Vec3 afterRewind;
    };
    // Both tweens finish within the 0.6 s. The auto-killed one is gone, so neither kind of rewind
    // can move the box from 4; the kept one still knows its start and takes it back to 0. A killed
    // tween also reports that it is not complete.
    for (const Case& c : {Case{true, Vec3(4, 0, 0)}, Case{false, Vec3(0)}}) {
        auto& obj = world.CreateObject("Box");
        Tween t = tween::Move(obj, {4, 0, 0}, 0.5f).SetAutoKill(c.autoKill);
        Step(0.6);
        EXPECT_EQ(t.IsActive(), !c.autoKill);
        EXPECT_EQ(t.IsComplete(), !c.autoKill);
        t.Rewind();
        tween::RewindAll(obj);
        EXPECT_EQ(obj.position(), c.afterRewind) << "auto-kill " << c.autoKill;
        world.Destroy(&obj);
        Frames(1);
    }
}

TEST_F(TweenTest, RewindAllRestoresTheValueBeforeTheOldestLiveTween) {
    // Two punches overlap; the second read its start mid-swing of the first.
    auto& icon = world.CreateObject("Icon");
    auto& text = icon.AddComponent<Text>();
    text.color = {1, 1, 1, 1};
    tween::PunchScale(icon, Vec3(0.3f), 0.3f);
    Frames(2);
    tween::PunchScale(icon, Vec3(0.3f), 0.3f);
    tween::Fade(text, 0, 1);
    Frames(2);
    // Guards the checks that follow: if the punches had not moved the scale, a rewind that did
    // nothing would pass.
    ASSERT_NE(icon.localScale, Vec3(1));
    tween::RewindAll(icon);
    // The second punch holds a start value other than 1, taken while the first was swinging.
    // Whatever order the rewinds run in, the start of the older punch has to be the one that
    // remains.
    EXPECT_EQ(icon.localScale, Vec3(1));
    EXPECT_EQ(text.color.a, 1.0f) << "tweens of its components rewind too";
    Frames(30);
    EXPECT_EQ(icon.localScale, Vec3(1)) << "all paused";
    // Two punches and the fade. The 30 frames last 0.5 s, longer than a punch, so one that had
    // gone on playing would have completed and dropped out of this count.
    EXPECT_EQ(tweens().liveCount(), 3u) << "rewound tweens stay alive";
    tween::KillAll(icon);
    EXPECT_EQ(tweens().liveCount(), 0u);
}

TEST_F(TweenTest, ATweenRewoundEarlierDoesNotPutBackAStaleStart) {
    // The HUD's refresh: rewind the icon's tweens, then punch. The rewound punch stays
    // alive and paused; later refreshes must not write its old start value again.
    auto& icon = world.CreateObject("Icon");
    tween::PunchScale(icon, Vec3(0.3f), 0.3f);
    Frames(2);
    tween::RewindAll(icon);
    ASSERT_EQ(icon.localScale, Vec3(1));
    icon.SetLocalScale(Vec3(2));  // the icon's rest scale changes
    // The first punch is still alive with a start value of 1. It has not moved since its last
    // rewind, so it must not write that value over the new scale of 2.
    tween::RewindAll(icon);
    EXPECT_EQ(icon.localScale, Vec3(2));
    tween::PunchScale(icon, Vec3(0.3f), 0.3f);
    Frames(2);
    // Two punches are alive now, with starts of 1 and 2. The older one's start wins only among
    // tweens that have moved since they were last rewound, so the result is 2.
    tween::RewindAll(icon);
    EXPECT_EQ(icon.localScale, Vec3(2)) << "only the punch that moved writes its start";
}

TEST_F(TweenTest, PhysicsTweensAdvanceOnlyOnSteps) {
    auto& a = world.CreateObject("OnSteps");
    auto& b = world.CreateObject("OnFrames");
    tween::Move(a, {1, 0, 0}, 0.2f).SetEase(Ease::Linear).SetUpdate(TweenUpdate::Physics);
    tween::Move(b, {1, 0, 0}, 0.2f).SetEase(Ease::Linear);
    const uint64_t steps0 = world.fixedStepCount();
    // The first 1/60 s frame covers no 0.02 s step.
    Frames(1);
    EXPECT_EQ(world.fixedStepCount(), steps0);
    EXPECT_EQ(a.position().x, 0.0f);
    EXPECT_NEAR(b.position().x, (1 / 60.0f) / 0.2f, 1e-5f);
    for (int i = 0; i < 12; ++i) {
        Frames(1);
        // The expected position comes from the world's own step count, so the test needs no
        // assumption about which frame a step falls in. Each step adds 0.02 / 0.2 = 0.1; the 13
        // frames last about 0.217 s, enough for the 10 steps that reach the end, where min holds
        // the value at 1.
        const float steps = static_cast<float>(world.fixedStepCount() - steps0);
        EXPECT_NEAR(a.position().x, std::min(1.0f, steps * 0.02f / 0.2f), 1e-5f) << "frame " << i;
    }
}

TEST_F(TweenTest, DelayReadsStartLateAndCarriesLeftOverTime) {
    auto& obj = world.CreateObject("Coin");
    int completions = 0;
    Tween t = tween::Move(obj, {10, 0, 0}, 1).SetEase(Ease::Linear).SetDelay(0.05f).OnComplete([&] {
        ++completions;
    });
    Frames(1, 0.04f);
    EXPECT_EQ(obj.position().x, 0.0f) << "still in its delay";
    // Moved before the delay runs out: the tween starts from here.
    obj.SetPosition({5, 0, 0});
    // The target of 10 is absolute, so from the new start at 5 only 5 units are left: x is 5 + 5 x
    // 0.03 = 5.15. A start read when the tween was made would give 0.3 instead.
    Frames(1, 0.04f);
    // 0.08 s: 0.03 s past the delay count towards the tween.
    EXPECT_NEAR(obj.position().x, 5 + 5 * 0.03f, 1e-4f);
    Frames(24, 0.04f);  // 1.04 s
    EXPECT_EQ(completions, 0);
    Frames(1, 0.04f);  // 1.08 s, past 1.05
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(obj.position().x, 10.0f);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, RemovedTargetStopsItsTweensQuietly) {
    auto& obj = world.CreateObject("Coin");
    auto& bar = world.CreateObject("Bar");
    auto& image = bar.AddComponent<Image>();
    int completions = 0;
    Tween move = tween::Move(obj, {1, 0, 0}, 0.5f).OnComplete([&] { ++completions; });
    Tween fill = tween::FillAmount(image, 0, 0.5f).OnComplete([&] { ++completions; });
    Frames(5);
    // Covers both ways to lose a target: a whole object goes, and then a single component whose
    // object stays in the world.
    world.Destroy(&obj);
    world.Destroy(&image);
    // Runs well past the 0.5 s duration, so a tween that had outlived its target would have
    // reached its end and called back.
    Step(1);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(fill.IsActive());
    EXPECT_EQ(tweens().liveCount(), 0u);
    move.Rewind();  // a handle outliving its target is harmless
    move.Kill();
}

TEST_F(TweenTest, FillClampsAndFadeChangesOnlyAlpha) {
    auto& hud = world.CreateObject("Hud");
    auto& image = hud.AddComponent<Image>();
    image.color = {0.2f, 0.4f, 0.6f, 1};
    image.fillAmount = 0.5f;
    auto& label = world.CreateObject("Label").AddComponent<Text>();
    label.color = {0.9f, 0.8f, 0.7f, 0};
    auto& slider = world.CreateObject("Loading").AddComponent<Slider>();
    // Both the targets and the ease ask for more than the widgets accept: the fill aims at 2 and
    // the slider at 3, on a curve that overshoots. The fill and the fade run on the same image
    // side by side without disturbing each other.
    tween::FillAmount(image, 2, 0.5f).SetEase(Ease::OutBack);
    tween::Fade(image, 0.25f, 0.5f);
    tween::Fade(label, 1, 0.5f);
    tween::Value(slider, 3, 0.5f).SetEase(Ease::OutBack);
    float highest = 0;
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        // The peak is followed frame by frame, because the final value alone would not show an
        // overshoot on the way.
        highest = std::max(highest, image.fillAmount);
        EXPECT_LE(slider.value(), slider.maxValue);
    }
    EXPECT_EQ(highest, 1.0f) << "an overshooting fill is clamped at 1";
    EXPECT_EQ(image.fillAmount, 1.0f);
    EXPECT_EQ(image.color, Color(0.2f, 0.4f, 0.6f, 0.25f));
    EXPECT_EQ(label.color, Color(0.9f, 0.8f, 0.7f, 1));
    EXPECT_EQ(slider.value(), 1.0f);
}

TEST_F(TweenTest, GenericToTweensAnyFloat) {
    auto& owner = world.CreateObject("Owner");
    float volume = 0.25f;
    // The getter supplies the start and the setter receives each new value. Both hold a reference
    // to the local volume, so it must outlive the tween, which completes within the 8 frames
    // below.
    tween::To(
        owner, [&] { return volume; }, [&](float v) { volume = v; }, 0.75f, 1)
        .SetEase(Ease::Linear);
    Frames(4, kEighth);
    EXPECT_NEAR(volume, 0.5f, 1e-6f);
    Frames(4, kEighth);
    EXPECT_EQ(volume, 0.75f);
}

TEST_F(TweenTest, ShakeRepeatsWithTheSameSeedAndReturnsToStart) {
    auto run = [&](uint64_t seed) {
        WorldSettings s = MakeSettings(TestAssetRoot(), data.path());
        s.seed = seed;
        // Each run builds a world of its own, so its generator starts from the given seed whatever
        // was drawn before. The trace holds copies and can be returned after that world is gone.
        World w(s);
        auto& obj = w.CreateObject("Node");
        tween::ShakeScale(obj, 0.3f, 0.3f);
        tween::ShakeRotation(obj, 0.3f, Vec3(10, 0, 10));
        std::vector<Vec3> trace;
        for (int i = 0; i < 24; ++i) {
            w.Frame(1 / 60.0f);
            trace.push_back(obj.localScale);
            // The strength limits the length of the whole offset, not each axis on its own.
            EXPECT_LE(glm::length(obj.localScale - Vec3(1)), 0.3f + 1e-4f);
        }
        EXPECT_EQ(obj.localScale, Vec3(1));
        EXPECT_EQ(obj.localRotation, Identity());
        return trace;
    };
    const auto a = run(11), b = run(11), c = run(12);
    EXPECT_EQ(a, b) << "the seeded generator makes headless runs repeat";
    // Shows that the seed really reaches the shake; a fixed path would pass the check above.
    EXPECT_NE(a, c);
}

TEST_F(TweenTest, CallbacksMayStartKillAndRewindTweens) {
    auto& obj = world.CreateObject("Box");
    // Declared outside the callback, which captures it by reference and fills it in when the first
    // tween completes.
    Tween second;
    tween::Move(obj, {1, 0, 0}, 0.25f).SetEase(Ease::Linear).OnComplete([&] {
        second = tween::Move(obj, {2, 0, 0}, 0.25f).SetEase(Ease::Linear);
        // Many more, so the tween list grows while it is being walked.
        for (int i = 0; i < 50; ++i)
            tween::Move(obj, {1, 0, 0}, 10).Kill();
    });
    Frames(2, kEighth);
    EXPECT_EQ(obj.position().x, 1.0f) << "the new tween first moves in the next pass";
    Frames(2, kEighth);
    EXPECT_EQ(obj.position().x, 2.0f);
    EXPECT_FALSE(second.IsActive());

    // A tween that rewinds itself on completion is not auto-killed.
    Tween self;
    // The callback reads self only when the tween completes during a frame, and by then the
    // assignment has stored the handle.
    self = tween::Move(obj, {3, 0, 0}, 0.25f).OnComplete([&] { self.Rewind(); });
    // The tween completes on the second frame and rewinds to its start at 2. The third frame shows
    // that it stays alive and paused there.
    Frames(3, kEighth);
    EXPECT_TRUE(self.IsActive());
    EXPECT_EQ(obj.position().x, 2.0f);
}

TEST_F(TweenTest, AStaleHandleDoesNotReachTheTweenReusingItsSlot) {
    auto& obj = world.CreateObject("Box");
    Tween old = tween::Move(obj, {1, 0, 0}, 1);
    old.Kill();
    Tween fresh = tween::Move(obj, {2, 0, 0}, 1);
    // Both calls go through a handle whose tween is dead. If handles were matched by slot alone,
    // this would kill the fresh tween and the next line would delay it by 5 s.
    old.Kill();
    old.SetDelay(5);
    EXPECT_FALSE(old.IsActive());
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_FALSE(old == fresh);
    Frames(1);
    EXPECT_GT(obj.position().x, 0) << "the fresh tween was not delayed through the stale handle";
}

}  // namespace
}  // namespace tw::test
