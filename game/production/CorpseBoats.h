// The corpse boat service shared by both machine kinds. A machine carries the fields under
// the same names (canGenerateBoat, boatCount, boatSpawnPoint, boatInstance, corpseStackArea,
// boatSpawnTimeStep) and supplies CorpseCapacity() and CorpseLanded(); these sequences run
// on the machine and stop with it.
//
// Timeline of one boat from its launch: 0-3 s it sails to the pile; 3-3.5 s the corpse jumps
// over; at 3.51 s the corpse joins the pile; 4.2-16.2 s the boat sails 150 units on; at
// 16.5 s it is removed.
#pragma once

#include "game/resources/MaterialController.h"
#include "platform/core/World.h"
#include "platform/tween/TweenFactory.h"

namespace tw::boats {

/// Child i of `pile` at the pile's position + up x i.
inline void LayOutPile(GameObject* pile) {
    if (!pile)
        return;
    const Vec3 base = pile->position();
    for (size_t i = 0; i < pile->childCount(); ++i)
        pile->GetChild(i).SetPosition(base + kUp * static_cast<float>(i));
}

template <typename M>
Routine GetCorpse(M& machine, Ref<GameObject> boat) {
    GameObject* b = boat.get();
    if (!b)
        co_return;
    Ref<MaterialController> corpse(b->GetComponentInChildren<MaterialController>());
    machine.SetCorpseArea();
    GameObject* pile = machine.corpseStackArea.get();
    if (!corpse || !pile)
        co_return;
    const Vec3 target = pile->position() + kUp * static_cast<float>(pile->childCount());
    tween::Jump(corpse->gameObject(), target, 3, 1, 0.5f).SetEase(Ease::InQuad).SetDelay(3.0f);
    co_await WaitForSeconds{3.51f};
    if (!corpse || !machine.corpseStackArea)
        co_return;
    corpse->gameObject().SetParent(machine.corpseStackArea.get(), true);
    machine.SetCorpseArea();
    machine.CorpseLanded();
}

template <typename M>
Routine GenerateBoat(M& machine) {
    co_await WaitForSeconds{1.0f};
    for (;;) {
        GameObject* pile = machine.corpseStackArea.get();
        if (machine.boatCount <= 0 && pile && machine.boatInstance && machine.boatSpawnPoint &&
            static_cast<int32_t>(pile->childCount()) < machine.CorpseCapacity()) {
            World& world = machine.world();
            // The template's own rotation, at the spawn point.
            GameObject& boat = world.Instantiate(*machine.boatInstance);
            boat.SetPosition(machine.boatSpawnPoint->position());
            machine.boatCount += 1;
            const Vec3 start = boat.position();
            const float pileX = pile->position().x;
            tween::Move(boat, Vec3(pileX, start.y, start.z), 3.0f);
            tween::Move(boat, Vec3(pileX + 150.0f, start.y, start.z), 12.0f).SetDelay(4.2f);
            machine.StartCoroutine(machine.GetCorpse(Ref<GameObject>(&boat)));
            world.Destroy(&boat, 16.5f);
        }
        co_await WaitForSeconds{machine.boatSpawnTimeStep};
        machine.boatCount -= 1;
    }
}

}  // namespace tw::boats
