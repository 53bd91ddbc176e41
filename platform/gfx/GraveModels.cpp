// Models of the graves and what comes and goes around them: the filled grave with and
// without its tombstone, the heap of dug soil, the clumps thrown out and back, a coin lying
// flat, and a car whose body and tyres are separate so the tyres can roll. They stand on
// y = 0 like every composite model, and the grave stages sit exactly on the "grave" bed, so
// a stage shown over the bed covers its pit.
#include <cmath>

#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/Palette.h"

namespace tw {

namespace {

constexpr float kPi = 3.14159265358979f;

Mat4 Place(Vec3 position, Vec3 eulerDegrees = Vec3(0)) {
    Mat4 m = glm::translate(Mat4(1), position);
    m = m * glm::mat4_cast(Euler(eulerDegrees));
    return m;
}

// The "grave" bed's pit opening and rim height.
constexpr float kPitX = 0.5f, kPitZ = 1.05f, kBedTop = 0.45f;

/// A mound of soil filling the pit and rounding up over the bed's rim.
void Mound(MeshBuilder& b) {
    b.UseMaterial(0.8f);
    b.Stack({{RoundedRect(kPitX + 0.04f, kPitZ + 0.04f, 0.06f, 2), kBedTop - 0.05f},
             {RoundedRect(kPitX + 0.02f, kPitZ + 0.02f, 0.12f, 2), kBedTop + 0.1f},
             {RoundedRect(kPitX - 0.12f, kPitZ - 0.12f, 0.2f, 2), kBedTop + 0.2f}});
}

void BuildGraveCoffin(MeshBuilder& b) {
    // The coffin just in, soil not yet heaped: the lid shows inside the rim.
    b.UseFixed(palette::kPitFloor);
    b.Box(Vec3(0, kBedTop - 0.06f, 0), Vec3(2 * kPitX, 0.08f, 2 * kPitZ));
    b.UseFixed(palette::kCoffin);
    b.Prism({{0.3f, -0.9f},
             {0.4f, 0.35f},
             {0.28f, 0.95f},
             {-0.28f, 0.95f},
             {-0.4f, 0.35f},
             {-0.3f, -0.9f}},
            kBedTop - 0.02f, kBedTop + 0.06f);
    b.UseFixed(palette::kBrass);
    b.Box(Vec3(0, kBedTop + 0.08f, 0.2f), Vec3(0.07f, 0.03f, 0.8f));
    b.Box(Vec3(0, kBedTop + 0.08f, 0.4f), Vec3(0.4f, 0.03f, 0.07f));
}

void BuildGraveFinished(MeshBuilder& b) {
    Mound(b);
    // The tombstone at the head (+z), facing the foot.
    b.UseFixed(palette::kTombstone);
    b.Box(Vec3(0, kBedTop + 0.06f, kPitZ + 0.1f), Vec3(0.9f, 0.12f, 0.3f));
    std::vector<Vec2> face = {{0.33f, 0.0f}};
    for (int i = 0; i <= 6; ++i) {
        const float a = kPi * static_cast<float>(i) / 6;
        face.emplace_back(0.33f * std::cos(a), 0.7f + 0.33f * std::sin(a));
    }
    face.emplace_back(-0.33f, 0.0f);
    b.SetTransform(Place(Vec3(0, kBedTop + 0.1f, kPitZ + 0.1f), Vec3(-90, 0, 0)));
    b.Prism(face, -0.07f, 0.07f);
    b.SetTransform(Mat4(1));
    b.UseFixed(palette::kEngraving);
    b.Box(Vec3(0, kBedTop + 0.85f, kPitZ + 0.02f), Vec3(0.08f, 0.36f, 0.02f));
    b.Box(Vec3(0, kBedTop + 0.92f, kPitZ + 0.02f), Vec3(0.26f, 0.07f, 0.02f));
    // Flowers at the foot, so a finished grave reads as cared for from afar.
    b.UseFixed(palette::kGrass);
    b.Box(Vec3(0, kBedTop + 0.22f, -0.6f), Vec3(0.3f, 0.05f, 0.12f));
    b.UseFixed(palette::kCap);
    for (float x : {-0.1f, 0.1f})
        b.Sphere(Vec3(x, kBedTop + 0.28f, -0.6f), 0.05f, 3, 6);
}

void BuildGraveSpoil(MeshBuilder& b) {
    // A low heap beside the pit. Unlike the other models its pivot is at its middle: a
    // grave grows it by 0.6 of scale and lifts it by 0.08 per counted hit, which keeps the
    // foot of a heap 0.8 / 3 units tall exactly on the ground.
    const float h = 0.8f / 3;
    b.UseMaterial(0.9f);
    b.Stack({{RegularPolygon(8, 0.55f, 22.5f), -h / 2},
             {RegularPolygon(8, 0.4f, 22.5f), 0},
             {RegularPolygon(8, 0.15f, 22.5f), h / 2}});
}

void BuildSoilClump(MeshBuilder& b) {
    // A lumpy clod: three squashed balls, so a flying clump does not read as a coin.
    b.UseMaterial();
    b.Sphere(Vec3(0, 0.2f, 0), 0.2f, 4, 6);
    b.UseMaterial(0.8f);
    b.Sphere(Vec3(0.14f, 0.14f, 0.06f), 0.13f, 3, 6);
    b.Sphere(Vec3(-0.1f, 0.12f, -0.1f), 0.11f, 3, 6);
}

void BuildCoinFlat(MeshBuilder& b) {
    // A coin lying on its face: the pickup's body, spinning about y.
    b.Cylinder(Vec3(0), 0.3f, 0.08f, 12);
    b.UseMaterial(0.8f);
    b.Cylinder(Vec3(0, 0.08f, 0), 0.2f, 0.015f, 12);
}

void BuildCarBody(MeshBuilder& b) {
    // The body of "car" without its tyres; "car_tyre" objects roll beside it.
    b.Box(Vec3(0, 0.45f, 0), Vec3(1.0f, 0.4f, 2.0f));
    b.UseMaterial(0.8f);
    b.Stack(
        {{RoundedRect(0.48f, 0.6f, 0.02f, 1), 0.65f}, {RoundedRect(0.42f, 0.45f, 0.02f, 1), 1.0f}});
    b.UseFixed(palette::kSky);
    b.Box(Vec3(0, 0.85f, 0.5f), Vec3(0.8f, 0.2f, 0.04f));
    b.UseFixed(palette::kBrass);
    for (float x : {-0.35f, 0.35f})
        b.Box(Vec3(x, 0.5f, 1.0f), Vec3(0.16f, 0.1f, 0.03f));
}

void BuildCarTyre(MeshBuilder& b) {
    // Centred on its axle (the x axis), so turning about x rolls it in place; a spoke on
    // each face shows the roll, whichever side of the car the tyre is on.
    b.UseFixed(palette::kTyre);
    b.SetTransform(Place(Vec3(-0.06f, 0, 0), Vec3(0, 0, -90)));
    b.Cylinder(Vec3(0), 0.25f, 0.12f, 10);
    b.SetTransform(Mat4(1));
    b.UseFixed(palette::kIron);
    for (float x : {-0.065f, 0.065f})
        b.Box(Vec3(x, 0, 0), Vec3(0.02f, 0.36f, 0.06f));
}

const bool registered =
    RegisterModel("grave_coffin", BuildGraveCoffin) &&
    RegisterModel("grave_finished", BuildGraveFinished) &&
    RegisterModel("grave_spoil", BuildGraveSpoil) && RegisterModel("soil_clump", BuildSoilClump) &&
    RegisterModel("coin_flat", BuildCoinFlat) && RegisterModel("car_body", BuildCarBody) &&
    RegisterModel("car_tyre", BuildCarTyre);

}  // namespace

}  // namespace tw
