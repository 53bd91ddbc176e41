// The road's traffic spawner: sends cars in pairs, one from each end of the road, with a
// random gap between the two cars of a pair and a pause of one car lifetime after each
// pair. Scenery only: it runs whatever the play gate and touches nothing else. Cars keep to
// their road: none is sent while a land tile between the two starts is still locked, so
// they never cross grey ground or grass the road has not reached yet.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class GameBrain : public Component {
public:
    /// The spawner that started last.
    static inline Ref<GameBrain> Instance;
    /// Cars alive, shared by every spawner; reset to 0 when a spawner starts.
    static inline int32_t carCount = 0;

    // --- Level data ------------------------------------------------------------------------
    /// Car templates, each with a CarController; every pick is equally likely.
    std::vector<const Template*> cars;
    /// A car's lifetime, seconds, and the pause after each pair.
    float carDestroyTime = 10;
    /// Start of the first lane; its cars drive along +z (identity rotation).
    Ref<GameObject> roadStart1;
    /// Start of the opposite lane; its cars are turned by yaw -180.
    Ref<GameObject> roadStart2;
    /// Parent of every spawned car.
    Ref<GameObject> carParent;

    /// The endless spawning sequence, started at the spawner's first frame.
    Routine SpawnCars();
    /// Every land tile under the straight line from one start to the other is unlocked
    /// (true also when the line crosses no tile).
    bool RoadOpen() const;

    static void Reflect(TypeBuilder<GameBrain>& t);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void SpawnCar(const Template* car, const GameObject& start, Quat rotation);
};

}  // namespace tw
