/*
 * Raises scene events from a trigger volume for the worker's body alone. Enter and stay pass
 * through WorkerPlaying, which needs the Player layer, a PlayerController and open gates, while
 * exit skips the gates. Enter and stay share lastStayTime, which spaces out the stay events.
 */
#include "game/production/WorkerTrigger.h"

#include "game/player/PlayerController.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"

namespace tw {

void WorkerTrigger::Reflect(TypeBuilder<WorkerTrigger>& t) {
    t.Field("stayInterval", &WorkerTrigger::stayInterval);
    t.Field("OnWorkerEnter", &WorkerTrigger::OnWorkerEnter);
    t.Field("OnWorkerStay", &WorkerTrigger::OnWorkerStay);
    t.Field("OnWorkerExit", &WorkerTrigger::OnWorkerExit);
}
TW_REGISTER_COMPONENT(WorkerTrigger)

bool WorkerTrigger::WorkerPlaying(Collider& other) const {
    GameObject& body = other.gameObject();
    if (body.layer != NameToLayer("Player"))
        return false;
    const PlayerController* player = body.GetComponent<PlayerController>();
    return player && player->GatesOpen();
}

void WorkerTrigger::OnTriggerEnter(Collider& other) {
    if (!WorkerPlaying(other))
        return;
    OnWorkerEnter.Invoke();
    // Stamped before the first stay event so that the interval counts from entry: entering at 10.0
    // gives one stay event at once and, by default, the next after 10.25.
    lastStayTime = static_cast<float>(world().time());
    OnWorkerStay.Invoke();
}

void WorkerTrigger::OnTriggerStay(Collider& other) {
    if (!WorkerPlaying(other))
        return;
    const double now = world().time();
    if (now <= lastStayTime + stayInterval)
        return;
    lastStayTime = static_cast<float>(now);
    OnWorkerStay.Invoke();
}

void WorkerTrigger::OnTriggerExit(Collider& other) {
    // Leaving is reported whatever the gate, so a listener never misses the worker going.
    if (other.gameObject().layer == NameToLayer("Player") &&
        other.gameObject().GetComponent<PlayerController>())
        OnWorkerExit.Invoke();
}

}  // namespace tw
