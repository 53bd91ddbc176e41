/*
 * Filters a trigger's enter and exit notices by tag, counts those that pass and fires the matching
 * event.
 */
#include "platform/physics/TriggerRelay.h"

#include "platform/physics/Collider.h"

namespace tw {

void TriggerRelay::Reflect(TypeBuilder<TriggerRelay>& t) {
    t.Field("filterTag", &TriggerRelay::filterTag);
    t.Field("OnEnter", &TriggerRelay::OnEnter);
    t.Field("OnExit", &TriggerRelay::OnExit);
}
TW_REGISTER_COMPONENT(TriggerRelay)

bool TriggerRelay::Passes(const Collider& other) const {
    return filterTag.empty() || other.gameObject().CompareTag(filterTag);
}

void TriggerRelay::OnTriggerEnter(Collider& other) {
    if (!Passes(other))
        return;
    // Counted before the event fires, so a handler that reads enterCount() already sees this
    // entry.
    ++enterCount_;
    OnEnter.Invoke();
}

void TriggerRelay::OnTriggerExit(Collider& other) {
    if (!Passes(other))
        return;
    ++exitCount_;
    OnExit.Invoke();
}

}  // namespace tw
