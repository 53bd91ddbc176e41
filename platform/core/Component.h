// Base of every behaviour attached to a game object. The world calls the lifecycle hooks in
// the order fixed for one frame (see World.h); a component never calls them itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace tw {

class GameObject;
class World;
class Collider;
struct Collision;
class Template;

class Component : public Referable {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *gameObject_; }
    /// The owner's transform: in this engine the transform lives on the game object.
    GameObject& transform() const { return *gameObject_; }
    World& world() const;

    /// Type name as registered with the scene loader (or the C++ name for unregistered ones).
    virtual std::string_view TypeName() const { return "Component"; }

    bool enabled() const { return enabled_; }
    /// Enabling calls OnEnable (and schedules Start) when the object is active.
    void SetEnabled(bool value);
    /// Enabled and the object active in the hierarchy.
    bool isActiveAndEnabled() const;
    /// When the world took the component in, counting up: the scene's tree order for loaded
    /// and instantiated objects.
    uint64_t creationOrder() const { return order_; }

    /// Runs `routine` at once up to its first wait; it then belongs to this component and
    /// stops when the object becomes inactive or is removed. Refused (returns an empty
    /// handle, routine discarded) while the object is inactive.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(Coroutine& handle);
    void StopAllCoroutines();

    template <typename T>
    T* GetComponent() const;

    // Lifecycle hooks, called by the world only. The base versions of the four per-frame
    // hooks tell the world that the component's class has no such hook, so the world stops
    // visiting that class for it: a frame costs what the scene's behaviours do, not what it
    // holds.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate();
    virtual void Update();
    virtual void LateUpdate();
    /// Immediate-mode GUI pass, after drawing.
    virtual void OnGUI();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Contact notices, sent on physics steps; they reach disabled components too.
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}

private:
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
    bool destroyPending_ = false;
    int routineCount_ = 0;  // live routines owned, so deactivation scans only when needed
    // Slot in each of the world's per-hook lists (FixedUpdate, Update, LateUpdate, OnGUI);
    // SIZE_MAX when the component is not in that list. A component is listed only between
    // its OnEnable and its OnDisable; one waiting to join has a slot in the joining list.
    size_t hookIndex_[4] = {SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX};
    size_t joinSlot_[4] = {SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX};
    uint64_t order_ = 0;       // registration order: the order the hooks are called in
    bool registered_ = false;  // counted among the world's live components
};

}  // namespace tw

#include "platform/core/GameObject.h"

namespace tw {
template <typename T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
}  // namespace tw
