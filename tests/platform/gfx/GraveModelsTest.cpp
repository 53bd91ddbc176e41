// The grave, clump, coin and car models: the sizes and pivots the grave, coin and car
// templates rely on. (Every model's winding and closure is checked in MeshLibraryTest.)
#include <gtest/gtest.h>

#include "platform/gfx/MeshLibrary.h"

namespace tw::test {
namespace {

const MeshData& Model(const char* name) {
    const int i = MeshLibrary::Instance().Find(name);
    EXPECT_GE(i, 0) << name;
    return MeshLibrary::Instance().Get(i < 0 ? 0 : i);
}

TEST(GraveModelsTest, GraveStagesCoverThePitOfTheBedTheyStandOn) {
    const MeshData& bed = Model("grave");
    for (const char* stage : {"grave_coffin", "grave_finished"}) {
        SCOPED_TRACE(stage);
        const MeshData& m = Model(stage);
        // Over the pit (0.5 x 1.05 half sizes) and no wider than the bed's foot.
        EXPECT_LE(m.boundsMin.x, -0.5f);
        EXPECT_GE(m.boundsMax.x, 0.5f);
        EXPECT_LE(m.boundsMin.z, -1.05f);
        EXPECT_GE(m.boundsMin.x, bed.boundsMin.x - 1e-3f);
        // It starts just under the rim, so nothing of the open pit shows around it.
        EXPECT_GT(m.boundsMin.y, 0.3f);
        EXPECT_LT(m.boundsMin.y, 0.45f);
    }
    EXPECT_GT(Model("grave_finished").boundsMax.y, 1.2f) << "the tombstone stands up";
    EXPECT_LT(Model("grave_coffin").boundsMax.y, 0.6f) << "the coffin lies in the pit";
}

TEST(GraveModelsTest, TheSpoilHeapIsCentredSoItsFootStaysPutAsTheGraveGrowsIt) {
    const MeshData& heap = Model("grave_spoil");
    EXPECT_NEAR(heap.boundsMin.y, -heap.boundsMax.y, 1e-4f);
    // A hit adds 0.6 of scale and lifts it by 0.08: the foot (scale x min) stays put.
    const float h = heap.boundsMax.y - heap.boundsMin.y;
    EXPECT_NEAR(0.6f * h / 2, 0.08f, 1e-4f);
}

TEST(GraveModelsTest, TyresTurnAboutTheirOwnAxleAndCarsStandOnTheGround) {
    const MeshData& tyre = Model("car_tyre");
    EXPECT_NEAR(tyre.boundsMin.y, -tyre.boundsMax.y, 1e-3f);
    EXPECT_NEAR(tyre.boundsMin.z, -tyre.boundsMax.z, 1e-3f);
    EXPECT_NEAR(tyre.boundsMin.x, -tyre.boundsMax.x, 1e-3f);
    EXPECT_NEAR(tyre.boundsMax.y, 0.25f, 0.03f) << "the templates put axles 0.25 up";
    for (const char* name : {"soil_clump", "coin_flat"}) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(Model(name).boundsMin.y, 0, 1e-3f);
    }
    // The body rides on its axles; the tyres beneath it reach the ground.
    EXPECT_NEAR(Model("car_body").boundsMin.y, 0.25f, 1e-3f);
    EXPECT_GT(Model("car_body").boundsMax.z, 0.9f) << "a car is longer than wide, along +z";
}

}  // namespace
}  // namespace tw::test
