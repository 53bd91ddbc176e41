// The built-in models: well-formed triangle lists, flat normals that agree with the winding,
// solids that are closed and face outwards, and the sizes level data relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/Palette.h"

namespace tw::test {
namespace {

using Key = std::tuple<int, int, int>;
Key Weld(Vec3 p) {
    return {static_cast<int>(std::lround(p.x * 1e4f)), static_cast<int>(std::lround(p.y * 1e4f)),
            static_cast<int>(std::lround(p.z * 1e4f))};
}

const MeshData& Model(const char* name) {
    const int i = MeshLibrary::Instance().Find(name);
    EXPECT_GE(i, 0) << name;
    return MeshLibrary::Instance().Get(i < 0 ? 0 : i);
}

TEST(MeshLibraryTest, EveryModelIsAWellFormedFlatShadedTriangleList) {
    const auto& lib = MeshLibrary::Instance();
    ASSERT_GT(lib.size(), 0u);
    for (size_t m = 0; m < lib.size(); ++m) {
        const MeshData& mesh = lib.Get(static_cast<int>(m));
        SCOPED_TRACE(mesh.name);
        ASSERT_FALSE(mesh.indices.empty());
        ASSERT_EQ(mesh.indices.size() % 3, 0u);
        for (uint32_t i : mesh.indices)
            ASSERT_LT(i, mesh.vertices.size());
        for (size_t t = 0; t < mesh.indices.size(); t += 3) {
            const MeshVertex& a = mesh.vertices[mesh.indices[t]];
            const MeshVertex& b = mesh.vertices[mesh.indices[t + 1]];
            const MeshVertex& c = mesh.vertices[mesh.indices[t + 2]];
            // Flat: the corners share one unit normal.
            EXPECT_NEAR(glm::length(a.normal), 1, 1e-4f);
            EXPECT_EQ(a.normal, b.normal);
            EXPECT_EQ(a.normal, c.normal);
            // Clockwise from the front: the normal is cross(b - a, c - a), taken at full
            // blend weight where the triangle is flat at weight 0.
            Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
            if (glm::length(n) < 1e-7f)
                n = glm::cross((b.position + b.blendDelta) - (a.position + a.blendDelta),
                               (c.position + c.blendDelta) - (a.position + a.blendDelta));
            ASSERT_GT(glm::length(n), 1e-9f) << "degenerate triangle " << t / 3;
            EXPECT_GT(glm::dot(glm::normalize(n), a.normal), 0.999f) << "triangle " << t / 3;
        }
    }
}

TEST(MeshLibraryTest, SolidsAreClosedAndFaceOutwards) {
    const auto& lib = MeshLibrary::Instance();
    for (size_t m = 0; m < lib.size(); ++m) {
        const MeshData& mesh = lib.Get(static_cast<int>(m));
        if (!mesh.closed)
            continue;
        SCOPED_TRACE(mesh.name);
        // Every directed edge of a consistently wound closed surface meets its reverse.
        std::map<std::pair<Key, Key>, int> edges;
        double volume = 0;
        for (size_t t = 0; t < mesh.indices.size(); t += 3) {
            Vec3 p[3];
            for (int k = 0; k < 3; ++k)
                p[k] = mesh.vertices[mesh.indices[t + static_cast<size_t>(k)]].position;
            for (int k = 0; k < 3; ++k)
                ++edges[{Weld(p[k]), Weld(p[(k + 1) % 3])}];
            volume += glm::dot(p[0], glm::cross(p[1], p[2])) / 6.0;
        }
        int unmatched = 0;
        for (auto& [e, count] : edges) {
            auto rev = edges.find({e.second, e.first});
            if (rev == edges.end() || rev->second != count)
                ++unmatched;
        }
        EXPECT_EQ(unmatched, 0);
        // Outward normals give a positive volume with this winding.
        EXPECT_GT(volume, 0);
    }
}

TEST(MeshLibraryTest, PrimitivesFillTheUnitCubeAndTheTileTopIsAtZero) {
    for (const char* name : {"box", "cylinder", "cone", "sphere"}) {
        SCOPED_TRACE(name);
        const MeshData& m = Model(name);
        EXPECT_NEAR(m.boundsMin.y, -0.5f, 1e-4f);
        EXPECT_NEAR(m.boundsMax.y, 0.5f, 1e-4f);
        EXPECT_NEAR(m.boundsMax.x, 0.5f, 0.02f);
        EXPECT_GE(m.boundsMin.x, -0.5f - 1e-4f);
        EXPECT_GE(m.boundsMin.z, -0.5f - 1e-4f);
        EXPECT_LE(m.boundsMax.z, 0.5f + 1e-4f);
    }
    const MeshData& box = Model("box");
    EXPECT_EQ(box.triangleCount(), 12u);
    const MeshData& tile = Model("tile");
    EXPECT_NEAR(tile.boundsMax.y, 0, 1e-5f);
    EXPECT_NEAR(tile.boundsMax.x - tile.boundsMin.x, 1, 1e-4f);
    EXPECT_NEAR(tile.boundsMax.z - tile.boundsMin.z, 1, 1e-4f);
}

TEST(MeshLibraryTest, CompositeModelsStandOnTheGroundAtTheirPivot) {
    for (const char* name :
         {"tree", "rock", "marble", "coffin", "tombstone", "boat", "worker", "coin", "plank", "log",
          "brick", "body", "chest", "machine", "arrow", "car", "fence"}) {
        SCOPED_TRACE(name);
        const MeshData& m = Model(name);
        EXPECT_NEAR(m.boundsMin.y, 0, 1e-3f);
        EXPECT_GT(m.boundsMax.y, 0.05f);
        // The pivot lies inside the footprint.
        EXPECT_LT(m.boundsMin.x, 0);
        EXPECT_GT(m.boundsMax.x, 0);
        EXPECT_LT(m.boundsMin.z, 0);
        EXPECT_GT(m.boundsMax.z, 0);
    }
    // An upright tombstone: taller than wide, thin front to back.
    const MeshData& stone = Model("tombstone");
    EXPECT_GT(stone.boundsMax.y, 1.0f);
    EXPECT_LT(stone.boundsMax.z - stone.boundsMin.z, 0.5f);
    // The worker is about as tall as a person and faces +z (cap peak in front).
    const MeshData& worker = Model("worker");
    EXPECT_NEAR(worker.boundsMax.y, 1.86f, 0.1f);
    EXPECT_GT(worker.boundsMax.z, -worker.boundsMin.z);
}

TEST(MeshLibraryTest, GraveBlendShapeSinksOnlyThePitFloorAndWalls) {
    const MeshData& g = Model("grave");
    EXPECT_TRUE(g.hasBlendShape);
    EXPECT_FALSE(g.closed);
    int sinking = 0;
    for (const MeshVertex& v : g.vertices) {
        EXPECT_EQ(v.blendDelta.x, 0);
        EXPECT_EQ(v.blendDelta.z, 0);
        EXPECT_LE(v.blendDelta.y, 0);
        sinking += v.blendDelta.y < 0;
    }
    EXPECT_GT(sinking, 0);
    // A bed on the ground: untouched, the pit floor is level with the rim; dug out, it lies
    // just above the ground, under the bed's height.
    EXPECT_NEAR(g.boundsMin.y, 0, 1e-5f);
    float floorAtRest = 1, floorDug = 1;
    for (const MeshVertex& v : g.vertices)
        if (v.blendDelta.y < 0) {
            floorAtRest = std::min(floorAtRest, v.position.y);
            floorDug = std::min(floorDug, v.position.y + v.blendDelta.y);
        }
    EXPECT_NEAR(floorAtRest, g.boundsMax.y, 0.01f);
    EXPECT_GT(floorDug, 0);
    EXPECT_LT(floorDug, 0.1f);
    EXPECT_GT(g.boundsMax.y - floorDug, 0.3f);
    // Pit walls face into the pit at any depth, the bed's sides face out, rim and floor up.
    for (const MeshVertex& v : g.vertices) {
        const bool pit =
            std::abs(v.position.x) <= 0.5f + 1e-4f && std::abs(v.position.z) <= 1.05f + 1e-4f;
        const float out = glm::dot(v.normal, Vec3(v.position.x, 0, v.position.z));
        if (std::abs(v.normal.y) > 0.999f) {
            EXPECT_GT(v.normal.y, 0);
        } else if (pit) {
            EXPECT_NEAR(v.normal.y, 0, 1e-5f);
            EXPECT_LT(out, 0);
        } else {
            EXPECT_GT(out, 0);
            EXPECT_GE(v.normal.y, 0);
        }
    }
}

TEST(MeshLibraryTest, FindRejectsNamesThatAreNotModels) {
    const auto& lib = MeshLibrary::Instance();
    EXPECT_EQ(lib.Find("Tree"), -1);
    EXPECT_EQ(lib.Find(""), -1);
    EXPECT_EQ(lib.Get(lib.Find("tree")).name, "tree");
    EXPECT_NE(lib.NameList().find("tombstone"), std::string::npos);
}

TEST(PaletteTest, LedgerMaterialsDifferInBrightnessNotOnlyHue) {
    // Darkest first, each clearly brighter than the one before.
    for (size_t i = 1; i < std::size(palette::kMaterials); ++i) {
        SCOPED_TRACE(std::string(palette::kMaterials[i].name));
        EXPECT_GE(
            Luminance(palette::kMaterials[i].color) - Luminance(palette::kMaterials[i - 1].color),
            0.1f);
    }
}

}  // namespace
}  // namespace tw::test
