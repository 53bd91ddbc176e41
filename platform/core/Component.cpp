/*
 * Passes a component's requests on to its world: enabling, coroutines and the per-frame hooks its
 * class does not override. The base hooks report themselves as missing, so an override must not
 * call its base version, or the world is told the class lacks that hook.
 */
#include "platform/core/Component.h"

#include "platform/core/World.h"

namespace tw {

World& Component::world() const {
    return gameObject_->world();
}

void Component::FixedUpdate() {
    world().HookMissing(*this, World::Hook::FixedUpdate);
}
void Component::Update() {
    world().HookMissing(*this, World::Hook::Update);
}
void Component::LateUpdate() {
    world().HookMissing(*this, World::Hook::LateUpdate);
}
void Component::OnGUI() {
    world().HookMissing(*this, World::Hook::OnGUI);
}

void Component::SetEnabled(bool value) {
    if (enabled_ == value)
        return;
    enabled_ = value;
    // Outside a world only the flag changes; world() would also dereference a null gameObject_.
    if (!gameObject_ || !gameObject_->inWorld_)
        return;
    if (value)
        world().ComponentEnabled(*this);
    else
        world().ComponentDisabled(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

Coroutine Component::StartCoroutine(Routine routine) {
    return world().StartRoutine(*this, std::move(routine));
}

void Component::StopCoroutine(Coroutine& handle) {
    world().StopRoutine(handle);
}

void Component::StopAllCoroutines() {
    world().StopRoutinesOf(*this);
}

}  // namespace tw
