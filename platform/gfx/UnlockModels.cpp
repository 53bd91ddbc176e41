// Models of what the player pays for and what it hands out: the payment pad with its price
// tags, the chest whose lid swings open, the reward tool rising out of it, and the sparkle of
// an opening. Same conventions as MeshLibrary.cpp: world units, y up, the front faces -z
// (toward the usual camera), composite models stand on y = 0 at their pivot.
#include <numbers>

#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/Palette.h"

namespace tw {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr Color kTagBoard{0.97f, 0.95f, 0.88f, 1};
constexpr Color kTagEdge{0.36f, 0.26f, 0.17f, 1};
constexpr Color kShovelBlade{0.62f, 0.64f, 0.68f, 1};

Mat4 At(Vec3 position, Vec3 eulerDegrees = Vec3(0)) {
    return glm::translate(Mat4(1), position) * glm::mat4_cast(Euler(eulerDegrees));
}

// A square frame lying on the ground, 1 x 1 across its outer edge: the area the worker steps
// into. Four bars with mitred ends read as one outline; corner studs mark the square even
// where the ring drawn inside it is empty.
void BuildPaymentPad(MeshBuilder& b) {
    const float h = 0.04f, w = 0.08f, o = 0.5f, i = o - w;
    b.UseMaterial();
    // Each bar is a trapezoid in plan; their ends meet on the diagonals.
    const std::vector<Vec2> bar = {{-o, -o}, {o, -o}, {i, -i}, {-i, -i}};
    for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
        b.SetTransform(At(Vec3(0), Vec3(0, yaw, 0)));
        b.Prism(bar, 0, h);
    }
    b.UseMaterial(0.75f);
    for (float x : {-1.0f, 1.0f})
        for (float z : {-1.0f, 1.0f}) {
            b.SetTransform(At(Vec3(x * (o - w / 2), 0, z * (o - w / 2))));
            b.Cylinder(Vec3(0, 0, 0), w * 0.7f, h * 2, 6);
        }
    b.SetTransform(Mat4(1));
}

// A price tag on a short post: a rounded board facing -z, its face 1.1 x 0.45 with the
// middle of the face 1.2 above the ground, where the scene puts the icon and the number.
void BuildPriceTag(MeshBuilder& b) {
    b.UseFixed(kTagEdge);
    b.Box(Vec3(0, 0.5f, 0.04f), Vec3(0.07f, 1.0f, 0.07f));
    b.SetTransform(At(Vec3(0, 1.2f, 0), Vec3(-90, 0, 0)));
    b.Prism(RoundedRect(0.58f, 0.26f, 0.08f, 3), -0.02f, 0.05f);
    b.UseFixed(kTagBoard);
    b.Prism(RoundedRect(0.54f, 0.22f, 0.06f, 3), 0.05f, 0.07f);
    b.SetTransform(Mat4(1));
}

// The chest's body without its lid: an open-topped look is not needed, the lid covers it.
void BuildChestBase(MeshBuilder& b) {
    b.UseMaterial();
    b.Box(Vec3(0, 0.3f, 0), Vec3(1.0f, 0.6f, 0.65f));
    b.UseFixed(palette::kBrass);
    for (float x : {-0.32f, 0.32f})
        b.Box(Vec3(x, 0.3f, 0), Vec3(0.08f, 0.62f, 0.67f));
    b.Box(Vec3(0, 0.5f, -0.335f), Vec3(0.16f, 0.18f, 0.03f));
}

// The lid, hinged along its back edge: the model's origin is the hinge, 0.6 up and at the
// back of the base (z = +0.325), and the lid reaches forward to z = -0.65. Turning it about
// x lifts the front.
void BuildChestLid(MeshBuilder& b) {
    std::vector<Vec2> arch;
    for (int i = 0; i <= 6; ++i) {
        const float a = kPi * static_cast<float>(i) / 6;
        arch.emplace_back(0.325f * std::cos(a) + 0.325f, 0.2f * std::sin(a));
    }
    b.UseMaterial(0.8f);
    // The arch is drawn in the (z, y) plane and swept along x.
    b.SetTransform(At(Vec3(0), Vec3(-90, 90, 0)));
    b.Prism(arch, -0.5f, 0.5f);
    b.UseFixed(palette::kBrass);
    b.SetTransform(Mat4(1));
    for (float x : {-0.32f, 0.32f})
        b.Box(Vec3(x, 0.09f, -0.325f), Vec3(0.08f, 0.16f, 0.5f));
    b.Box(Vec3(0, 0.05f, -0.66f), Vec3(0.16f, 0.1f, 0.03f));
}

// A shovel standing on its blade: the reward that rises out of a chest.
void BuildShovel(MeshBuilder& b) {
    b.UseFixed(kShovelBlade);
    const auto blade = [](float hx) {
        return std::vector<Vec2>{{hx, -0.02f}, {hx, 0.02f}, {-hx, 0.02f}, {-hx, -0.02f}};
    };
    b.Stack({{blade(0.05f), 0}, {blade(0.16f), 0.12f}, {blade(0.16f), 0.45f}});
    b.UseFixed(palette::kBark);
    b.Cylinder(Vec3(0, 0.45f, 0), 0.035f, 0.85f, 6);
    b.Box(Vec3(0, 1.33f, 0), Vec3(0.24f, 0.05f, 0.05f));
}

// Sparkles around an opening chest: small four-sided stars in a ring.
void BuildSparkle(MeshBuilder& b) {
    b.UseMaterial();
    for (int i = 0; i < 6; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 6;
        const Vec3 at(0.8f * std::cos(a), 0.6f + 0.25f * static_cast<float>(i % 3),
                      0.8f * std::sin(a));
        b.SetTransform(At(at, Vec3(0, 30.0f * static_cast<float>(i), 0)));
        b.Pyramid(RegularPolygon(4, 0.09f), 0, 0.18f);
        b.SetTransform(At(at, Vec3(180, 30.0f * static_cast<float>(i), 0)));
        b.Pyramid(RegularPolygon(4, 0.09f), 0, 0.18f);
    }
    b.SetTransform(Mat4(1));
}

const bool registered =
    RegisterModel("payment_pad", BuildPaymentPad) && RegisterModel("price_tag", BuildPriceTag) &&
    RegisterModel("chest_base", BuildChestBase) && RegisterModel("chest_lid", BuildChestLid) &&
    RegisterModel("shovel", BuildShovel) && RegisterModel("sparkle", BuildSparkle);

}  // namespace
}  // namespace tw
