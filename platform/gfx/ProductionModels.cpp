// Models of the production buildings and what moves around them: the three machines (each
// with a sign post for its world-space sign), the output and corpse piles' bases, the corpse
// boat riding in a patch of water, the wrapped corpse item and the sea around the island.
// Each stands on y = 0 with its front (the drop side) toward -z, like the other buildings.
#include <cmath>
#include <vector>

#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/Palette.h"

namespace tw {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr Color kRoof{0.55f, 0.22f, 0.16f, 1};
constexpr Color kPlank{0.72f, 0.52f, 0.32f, 1};
constexpr Color kSignBoard{0.93f, 0.89f, 0.78f, 1};
constexpr Color kBlade{0.78f, 0.80f, 0.84f, 1};
constexpr Color kShroud{0.90f, 0.87f, 0.80f, 1};
constexpr Color kRope{0.55f, 0.45f, 0.30f, 1};
constexpr Color kFoam{0.85f, 0.93f, 0.98f, 1};

Mat4 Place(Vec3 at, Vec3 euler) {
    return glm::translate(Mat4(1), at) * glm::mat4_cast(Euler(euler));
}

// A gabled roof along x over a w x d footprint, eaves at y0, ridge at y0 + h.
void Gable(MeshBuilder& b, float w, float d, float y0, float h) {
    const std::vector<Vec2> end = {{-d / 2 - 0.15f, 0}, {d / 2 + 0.15f, 0}, {0, h}};
    b.SetTransform(Place(Vec3(0, y0, 0), Vec3(0, 90, 0)) * Place(Vec3(0), Vec3(-90, 0, 0)));
    b.Prism(end, -w / 2 - 0.15f, w / 2 + 0.15f);
    b.SetTransform(Mat4(1));
}

// The post and board that carry a machine's sign, to the machine's left front corner.
void SignPost(MeshBuilder& b, Vec3 base) {
    b.UseFixed(palette::kBark);
    b.Box(base + Vec3(0, 1.3f, 0), Vec3(0.12f, 2.6f, 0.12f));
    b.UseFixed(kSignBoard);
    b.Box(base + Vec3(0, 2.9f, -0.08f), Vec3(1.9f, 0.9f, 0.08f));
}

void BuildSawmill(MeshBuilder& b) {
    // Open shed on four posts over a log bench with a round blade.
    b.UseMaterial(0.8f);
    b.Box(Vec3(0, 0.1f, 0), Vec3(3.2f, 0.2f, 2.4f));
    b.UseFixed(palette::kBark);
    for (float x : {-1.45f, 1.45f})
        for (float z : {-1.05f, 1.05f})
            b.Box(Vec3(x, 1.2f, z), Vec3(0.16f, 2.2f, 0.16f));
    b.UseFixed(kRoof);
    Gable(b, 3.2f, 2.4f, 2.3f, 0.9f);
    b.UseMaterial(1.0f);
    b.Box(Vec3(0, 0.6f, 0), Vec3(2.4f, 0.5f, 0.8f));
    b.UseFixed(palette::kWood);
    b.SetTransform(Place(Vec3(-0.6f, 1.05f, 0), Vec3(0, 0, 90)));
    b.Cylinder(Vec3(0, -0.8f, 0), 0.22f, 1.6f, 8);
    b.SetTransform(Place(Vec3(0.6f, 1.0f, 0), Vec3(90, 0, 0)));
    b.UseFixed(kBlade);
    b.Cylinder(Vec3(0, -0.03f, 0), 0.45f, 0.06f, 12);
    b.SetTransform(Mat4(1));
    SignPost(b, Vec3(-1.9f, 0, -1.3f));
}

void BuildStonemason(MeshBuilder& b) {
    // Stone hut with a chimney and a work block out front.
    b.UseMaterial(1.0f);
    b.Box(Vec3(0, 1.0f, 0.3f), Vec3(3.0f, 2.0f, 2.0f));
    b.UseFixed(kRoof);
    Gable(b, 3.0f, 2.0f, 2.0f, 0.8f);
    b.SetTransform(Mat4(1));
    b.UseMaterial(0.6f);
    b.Cylinder(Vec3(1.0f, 2.0f, 0.8f), 0.22f, 1.2f, 6);
    b.UseFixed(palette::kPitFloor);
    b.Box(Vec3(0, 0.75f, -0.71f), Vec3(0.9f, 1.3f, 0.04f));
    b.UseMaterial(0.85f);
    b.Box(Vec3(-0.9f, 0.35f, -1.2f), Vec3(0.8f, 0.7f, 0.7f));
    b.UseFixed(palette::kIron);
    b.Box(Vec3(-0.9f, 0.75f, -1.2f), Vec3(0.12f, 0.1f, 0.5f));
    SignPost(b, Vec3(-1.9f, 0, -1.3f));
}

void BuildCoffinWorkshop(MeshBuilder& b) {
    // A long timber workshop with a wide door and a sawhorse holding a coffin lid.
    b.UseMaterial(1.0f);
    b.Box(Vec3(0, 1.2f, 0.4f), Vec3(4.0f, 2.4f, 2.6f));
    b.UseFixed(kRoof);
    Gable(b, 4.0f, 2.6f, 2.4f, 1.1f);
    b.SetTransform(Mat4(1));
    b.UseFixed(palette::kDeck);
    b.Box(Vec3(0, 0.95f, -0.91f), Vec3(1.6f, 1.8f, 0.04f));
    b.UseFixed(kPlank);
    for (float x : {-1.6f, 1.6f})
        b.Box(Vec3(x, 1.2f, -0.92f), Vec3(0.12f, 2.4f, 0.06f));
    b.UseFixed(palette::kCoffin);
    b.Box(Vec3(1.3f, 0.75f, -1.5f), Vec3(0.5f, 0.1f, 1.2f));
    b.UseFixed(palette::kBark);
    for (float z : {-1.9f, -1.1f})
        b.Box(Vec3(1.3f, 0.35f, z), Vec3(0.7f, 0.7f, 0.1f));
    SignPost(b, Vec3(-2.4f, 0, -1.3f));
}

void BuildOutputPile(MeshBuilder& b) {
    // A low pallet the made items stack on.
    b.UseMaterial(1.0f);
    for (float z : {-0.45f, 0.0f, 0.45f})
        b.Box(Vec3(0, 0.08f, z), Vec3(1.3f, 0.16f, 0.22f));
    b.UseMaterial(0.75f);
    b.Box(Vec3(0, 0.2f, 0), Vec3(1.4f, 0.08f, 1.4f));
}

void BuildCorpsePile(MeshBuilder& b) {
    // A bier on short legs by the water's edge.
    b.UseMaterial(1.0f);
    b.Box(Vec3(0, 0.3f, 0), Vec3(0.9f, 0.1f, 1.9f));
    b.UseFixed(palette::kBark);
    for (float x : {-0.38f, 0.38f})
        for (float z : {-0.85f, 0.85f})
            b.Box(Vec3(x, 0.13f, z), Vec3(0.1f, 0.26f, 0.1f));
}

void BuildCorpseBoat(MeshBuilder& b) {
    // Hull along x (it sails along x to the pile), riding in its own patch of foam.
    const std::vector<Vec2> keel = {{-1.4f, 0}, {-0.9f, -0.3f}, {1.0f, -0.3f},
                                    {1.5f, 0},  {1.0f, 0.3f},   {-0.9f, 0.3f}};
    const std::vector<Vec2> rim = {{-1.9f, 0}, {-1.1f, -0.75f}, {1.2f, -0.75f},
                                   {2.0f, 0},  {1.2f, 0.75f},   {-1.1f, 0.75f}};
    b.UseFixed(kFoam);
    b.Prism(RegularPolygon(12, 2.4f), -0.05f, 0.0f);
    b.UseMaterial(1.0f);
    b.Stack({{keel, 0}, {rim, 0.6f}});
    b.UseFixed(palette::kDeck);
    std::vector<Vec2> deck;
    for (Vec2 p : rim)
        deck.emplace_back(p.x * 0.9f, p.y * 0.85f);
    b.Prism(deck, 0.6f, 0.62f);
    b.UseFixed(palette::kBark);
    b.Box(Vec3(-0.9f, 1.4f, 0), Vec3(0.1f, 1.6f, 0.1f));
    b.UseFixed(kShroud);
    b.Box(Vec3(-0.75f, 1.6f, 0), Vec3(0.2f, 0.9f, 0.04f));
}

void BuildShroudedCorpse(MeshBuilder& b) {
    // A wrapped body lying along z, head at +z, with two cords.
    b.UseFixed(kShroud);
    const float y = 0.22f;
    b.SetTransform(Place(Vec3(0, y, -0.75f), Vec3(90, 0, 0)));
    b.Stack({{RegularPolygon(8, 0.15f, 22.5f), 0}, {RegularPolygon(8, 0.23f, 22.5f), 1.1f}});
    b.SetTransform(Mat4(1));
    b.Sphere(Vec3(0, y, 0.5f), 0.19f, 4, 8);
    b.UseFixed(kRope);
    for (float z : {-0.4f, 0.15f})
        b.Box(Vec3(0, y, z), Vec3(0.5f, 0.44f, 0.05f));
}

void BuildSea(MeshBuilder& b) {
    // A wide disc around the island, just below the tiles' base, with streaks of foam on it.
    // Only its top: the camera never sees under it, and it ends far out in the fog. Where
    // shadows fall on it, the main pass draws it once more for every piece it is cut into,
    // so each triangle here costs a few times over.
    b.SetOpen();
    b.UseMaterial(1.0f);
    b.TopFace(RegularPolygon(24, 1.0f), 0.0f);
    b.UseFixed(kFoam);
    for (int i = 0; i < 6; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 6;
        const Vec2 c(0.7f * std::cos(a), 0.7f * std::sin(a));
        b.TopFace({c + Vec2(0.04f, -0.01f), c + Vec2(0.04f, 0.01f), c + Vec2(-0.04f, 0.01f),
                   c + Vec2(-0.04f, -0.01f)},
                  0.01f);
    }
}

const bool registered =
    RegisterModel("sawmill", BuildSawmill) && RegisterModel("stonemason", BuildStonemason) &&
    RegisterModel("coffin_workshop", BuildCoffinWorkshop) &&
    RegisterModel("output_pile", BuildOutputPile) &&
    RegisterModel("corpse_pile", BuildCorpsePile) &&
    RegisterModel("corpse_boat", BuildCorpseBoat) &&
    RegisterModel("shrouded_corpse", BuildShroudedCorpse) && RegisterModel("sea", BuildSea);

}  // namespace

}  // namespace tw
