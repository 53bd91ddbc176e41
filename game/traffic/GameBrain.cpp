/*
 * Runs an endless coroutine that waits for an open road and a low car count, then sends one car
 * from each end and pauses for a car lifetime. SpawnCar raises the static carCount and
 * CarController lowers it when a car expires, so spawners share one limit. Start resets that count
 * before its coroutine begins.
 */
#include "game/traffic/GameBrain.h"

#include "game/traffic/CarController.h"
#include "game/world/UnlockablePlatformController.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"

namespace tw {

namespace {
constexpr int32_t kMostCarsAlive = 2;
constexpr int32_t kLongestGap = 5;  // seconds, whole, between the two cars of a pair
// How often a spawner waiting for its road to open looks again, seconds.
constexpr float kRoadCheck = 0.5f;
// The tiles' floor colliders lie just under their surface; the probe runs through them.
constexpr float kFloorDepth = 0.45f;
}  // namespace

void GameBrain::Reflect(TypeBuilder<GameBrain>& t) {
    t.Field("cars", &GameBrain::cars);
    t.Field("carDestroyTime", &GameBrain::carDestroyTime);
    t.Field("roadStart1", &GameBrain::roadStart1);
    t.Field("roadStart2", &GameBrain::roadStart2);
    t.Field("carParent", &GameBrain::carParent);
}
TW_REGISTER_COMPONENT(GameBrain)

void GameBrain::Start() {
    Instance = Ref<GameBrain>(this);
    carCount = 0;
    StartCoroutine(SpawnCars());
}

void GameBrain::OnDestroy() {
    // A later spawner may have taken over Instance; its reference must survive the end of this
    // one.
    if (Instance.get() == this)
        Instance.reset();
}

void GameBrain::SpawnCar(const Template* car, const GameObject& start, Quat rotation) {
    if (!car)
        return;
    GameObject& copy = world().Instantiate(*car, start.position(), rotation, carParent.get());
    if (auto* c = copy.GetComponent<CarController>())
        c->destroyTime = carDestroyTime;
    ++carCount;
}

bool GameBrain::RoadOpen() const {
    if (!roadStart1 || !roadStart2)
        return false;
    const Vec3 down(0, kFloorDepth, 0);
    const Vec3 from = roadStart1->position() - down;
    const Vec3 to = roadStart2->position() - down;
    const float length = glm::length(to - from);
    // Coinciding starts give no direction, and the division by length below would yield NaN.
    if (length <= 0)
        return true;
    const auto hits = world().System<Physics>().RaycastAll(from, (to - from) / length, length,
                                                           GetMask({"PlatformParent"}));
    // One tile that isn't unlocked closes the whole road; hits on objects without the tile
    // component are passed over.
    for (const RaycastHit& hit : hits)
        if (const auto* tile = hit.gameObject()->GetComponent<UnlockablePlatformController>())
            if (tile->status != UnlockableController::Status::Unlocked)
                return false;
    return true;
}

Routine GameBrain::SpawnCars() {
    if (cars.empty() || !roadStart1 || !roadStart2)
        co_return;
    const int32_t n = static_cast<int32_t>(cars.size());
    for (;;) {
        while (!RoadOpen())
            co_await WaitForSeconds{kRoadCheck};
        // Several spawners share the count; waiting a frame at a time lets their cars expire.
        while (carCount > kMostCarsAlive)
            co_await NextFrame{};
        const Template* first = cars[static_cast<size_t>(world().random().Range(0, n))];
        // The starts are tested again after the waits, during which their objects may have gone.
        if (roadStart1)
            SpawnCar(first, *roadStart1, Identity());
        const Template* second = cars[static_cast<size_t>(world().random().Range(0, n))];
        // Range leaves out its upper bound, as the index draws above rely on, so the + 1 lets the
        // gap reach 5 seconds.
        co_await WaitForSeconds{static_cast<float>(world().random().Range(0, kLongestGap + 1))};
        if (roadStart2)
            SpawnCar(second, *roadStart2, Euler(Vec3(0, -180, 0)));
        co_await WaitForSeconds{carDestroyTime};
    }
}

}  // namespace tw
