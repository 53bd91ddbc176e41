// The shipped island's traffic keeps to its road: no car drives while a road tile is still
// locked; once the road is open every car is over the road (an open road tile or one of the
// causeways that carry it out to sea) from the frame it appears to the frame it goes, and the
// follow camera never sees it appear or go, wherever beside the road the worker stands.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "game/player/PlayerController.h"
#include "game/traffic/CarController.h"
#include "game/world/PlatformController.h"
#include "game/world/UnlockableController.h"
#include "platform/camera/Camera.h"
#include "platform/core/Layers.h"
#include "platform/physics/Physics.h"
#include "tests/app/ShippedIsland.h"

namespace tw::test {
namespace {

// Half the road's width: a car's centre keeps within it of the road's centre line.
constexpr float kRoadHalfWidth = 2.2f;

class IslandTrafficTest : public ShippedIsland {
protected:
    void SetUp() override {
        ShippedIsland::SetUp();
        cars = world->Find("/Road/Cars");
        ASSERT_NE(cars, nullptr);
        world->Frame(kFrame);
    }

    // What the car stands over; empty when that is road.
    std::string OffRoad(const GameObject& car) {
        const Vec3 at = car.position();
        const auto below = world->System<Physics>().Raycast(at + Vec3(0, 2, 0), Vec3(0, -1, 0), 5,
                                                            GetMask({"PlatformParent"}));
        if (below) {
            const GameObject& tile = *below->gameObject();
            const auto* land = tile.GetComponent<PlatformController>();
            const auto* lot = tile.GetComponent<UnlockableController>();
            if (!land || !land->hasRoad)
                return "grass of " + tile.name;
            if (!lot || lot->status != UnlockableController::Status::Unlocked)
                return "locked " + tile.name;
            const float aside = std::abs(glm::dot(at - tile.position(), car.right()));
            return aside < kRoadHalfWidth ? "" : "grass beside the road on " + tile.name;
        }
        for (const char* exit : {"/Road/SouthExit", "/Road/NorthExit"}) {
            const Vec3 p = world->Find(exit)->InverseTransformPoint(at);
            if (std::abs(p.x) < kRoadHalfWidth && p.z > -3.5f && p.z < 56.0f)
                return "";
        }
        return "the sea";
    }

    // Any part of the car in the main camera's picture.
    bool Seen(const GameObject& car) {
        const Camera* camera = Camera::Main(*world);
        if (!camera)
            return false;
        const float w = static_cast<float>(world->screenWidth);
        const float h = static_cast<float>(world->screenHeight);
        for (float along : {-2.0f, 2.0f})
            for (float up : {0.0f, 1.6f}) {
                const Vec3 s = camera->WorldToScreenPoint(car.position() + car.forward() * along +
                                                          Vec3(0, up, 0));
                if (s.z > 0 && s.x >= 0 && s.x <= w && s.y >= 0 && s.y <= h)
                    return true;
            }
        return false;
    }

    GameObject* cars = nullptr;
};

TEST_F(IslandTrafficTest, NoCarDrivesWhileTheRoadIsLocked) {
    // The first tile of the road open, the three beyond it still locked.
    ASSERT_NO_FATAL_FAILURE(Open("Land_2"));
    ASSERT_NO_FATAL_FAILURE(Open("Land_8"));
    for (int i = 0; i < 60 * 60; ++i) {
        world->Frame(kFrame);
        ASSERT_EQ(cars->childCount(), 0u) << "a car at " << i << " frames";
    }
}

TEST_F(IslandTrafficTest, CarsKeepToTheRoadAndComeAndGoOutOfView) {
    for (const char* key : {"Land_2", "Land_8", "Land_9", "Land_10", "Land_11"})
        ASSERT_NO_FATAL_FAILURE(Open(key));
    // Beside the road (out of the cars' lanes) at its south end, its middle and its north end.
    const Vec3 stands[] = {{31, 0.05f, -7}, {31, 0.05f, 27}, {31, 0.05f, 61}, {41, 0.05f, 61}};
    std::map<const GameObject*, std::pair<Ref<GameObject>, bool>> alive;  // car: seen last frame
    int appeared = 0, went = 0;
    for (const Vec3& stand : stands) {
        SCOPED_TRACE("the worker at z " + std::to_string(stand.z));
        ASSERT_NO_FATAL_FAILURE(PutWorker(stand));
        for (int i = 0; i < 60 * 60; ++i) {
            world->Frame(kFrame);
            for (auto it = alive.begin(); it != alive.end();) {
                if (it->second.first) {
                    ++it;
                    continue;
                }
                EXPECT_FALSE(it->second.second) << "a car went in view at " << i << " frames";
                ++went;
                it = alive.erase(it);
            }
            for (const auto& child : cars->children()) {
                const GameObject& car = *child;
                const std::string off = OffRoad(car);
                ASSERT_EQ(off, "") << "a car over " << off << " at (" << car.position().x << ", "
                                   << car.position().z << ") after " << i << " frames";
                const bool seen = Seen(car);
                auto [it, added] = alive.try_emplace(&car, Ref<GameObject>(child.get()), seen);
                if (added) {
                    EXPECT_FALSE(seen) << "a car appeared in view at (" << car.position().x << ", "
                                       << car.position().z << ") after " << i << " frames";
                    ++appeared;
                }
                it->second.second = seen;
            }
        }
    }
    EXPECT_GE(appeared, 12);
    EXPECT_GE(went, 10);
}

}  // namespace
}  // namespace tw::test
