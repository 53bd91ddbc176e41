/*
 * Instantiates a marker template under this object, runs its ShowPoint here and passes its credit
 * on as this component's own event.
 */
#include "game/graves/MarkerSpawner.h"

#include "game/graves/OnePointController.h"
#include "platform/core/World.h"

namespace tw {

void MarkerSpawner::Reflect(TypeBuilder<MarkerSpawner>& t) {
    t.Field("marker", &MarkerSpawner::marker);
    t.Field("material", &MarkerSpawner::material);
    t.Field("amount", &MarkerSpawner::amount);
    t.Field("offset", &MarkerSpawner::offset);
    t.Field("OnCredited", &MarkerSpawner::OnCredited);
    t.Method("Spawn", &MarkerSpawner::Spawn);
}
TW_REGISTER_COMPONENT(MarkerSpawner)

void MarkerSpawner::Spawn() {
    if (!marker || !isActiveAndEnabled())
        return;
    const Vec3 pos = gameObject().position() + offset;
    GameObject& m = world().Instantiate(*marker, pos, Identity(), &gameObject());
    auto* point = m.GetComponent<OnePointController>();
    if (!point)
        return;
    // The marker's text and a flight's credit read point, while a marker that doesn't fly credits
    // the argument, so both get amount.
    point->point = amount;
    // A flying marker leaves this parent and can outlive the spawner, hence the tested Ref.
    point->OnCredited.AddListener([self = Ref<MarkerSpawner>(this)] {
        if (self)
            self->OnCredited.Invoke();
    });
    StartCoroutine(point->ShowPoint(material, pos, amount));
}

}  // namespace tw
