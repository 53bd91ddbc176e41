// A scene object: a transform, a name, a tag, a layer, components and children. The world or
// a parent owns it; everyone else holds a Ref<GameObject>.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace tw {

class Component;
class World;

class GameObject : public Referable {
    // The transform and layer are read as fields and written through their setters, which
    // tell the world what moved (the physics world checks only those objects' colliders).
    Vec3 localPosition_{0};
    Quat localRotation_ = Identity();
    Vec3 localScale_{1};
    int layer_ = 0;

public:
    GameObject(World& world, std::string name);
    ~GameObject() override;
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    World& world() const { return *world_; }

    std::string name;
    /// A tag name known to the layer table ("Untagged" by default).
    std::string tag = "Untagged";
    /// Physics and query layer, 0..31.
    const int& layer = layer_;
    void SetLayer(int value);

    // --- Activation -------------------------------------------------------------------
    bool activeSelf() const { return activeSelf_; }
    /// Active itself and every ancestor active; only such objects get callbacks.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Runs Awake/OnEnable or OnDisable over the subtree as its hierarchy state changes, and
    /// stops the routines of components that become inactive.
    void SetActive(bool value);
    bool CompareTag(std::string_view t) const { return tag == t; }

    // --- Hierarchy --------------------------------------------------------------------
    GameObject* parent() const { return parent_; }
    /// Re-parents; with `worldPositionStays` the world pose is kept. Null makes it a root
    /// of the scene it is in.
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    GameObject& GetChild(size_t i) const { return *children_[i]; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    /// Direct child by name, or a path of names separated by '/'; null if none.
    GameObject* Find(std::string_view path) const;
    GameObject& root();
    /// "/A/B/C" from the scene root.
    std::string Path() const;
    bool IsChildOf(const GameObject& ancestor) const;

    // --- Transform --------------------------------------------------------------------
    const Vec3& localPosition = localPosition_;
    const Quat& localRotation = localRotation_;
    const Vec3& localScale = localScale_;
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat q);
    void SetLocalScale(Vec3 s);
    /// Something that decides how this object collides changed (its layer, a collider's
    /// shape or trigger flag) or it moved: the world lists it for the physics world.
    void Touched();
    /// Listed by Touched since the world's list was last taken.
    bool touched() const { return touched_; }

    Vec3 position() const;
    void SetPosition(Vec3 p);
    Quat rotation() const;
    void SetRotation(Quat q);
    Vec3 eulerAngles() const { return EulerAngles(rotation()); }
    void SetEulerAngles(Vec3 e) { SetRotation(Euler(e)); }
    Vec3 localEulerAngles() const { return EulerAngles(localRotation); }
    void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(Euler(e)); }
    Vec3 lossyScale() const;
    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    Mat4 localToWorld() const;
    Mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
    Vec3 TransformPoint(Vec3 p) const;
    Vec3 InverseTransformPoint(Vec3 p) const;
    Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
    void LookAt(Vec3 worldTarget, Vec3 up = kUp);

    // --- Components -------------------------------------------------------------------
    /// Adds a component; when the object is active its Awake and OnEnable run before this
    /// returns (Start comes before its first update).
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    /// Adds an already constructed component (the scene loader's path).
    Component& Attach(std::unique_ptr<Component> c);

    template <typename T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()))
                return t;
        return nullptr;
    }
    template <typename T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>())
                return t;
        return nullptr;
    }
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_)
            return nullptr;
        if (auto* t = GetComponent<T>())
            return t;
        for (auto& ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_)
            return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()))
                out.push_back(t);
        for (auto& ch : children_)
            ch->GetComponentsInChildren<T>(out, includeInactive);
    }
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren<T>(out, includeInactive);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// Set on objects removed by Destroy that are still usable until the end of the frame.
    bool destroyPending() const { return destroyPending_; }

private:
    friend class World;
    friend class Component;
    friend class SceneBuilder;

    // The world pose, cached until this object's local transform, its parent or anything
    // above it changes: checked against copies of the local fields and the parent's pose
    // stamp, all the way up. While no transform or parent anywhere has changed since the
    // last check (the transform epoch is the same), the cache is taken without that walk.
    struct WorldPose {
        Mat4 matrix{1};
        Quat rotation = Identity();
        Vec3 scale{1};
    };
    const WorldPose& Pose() const;

    /// Every write of parent_ goes through here, so cached poses see it.
    void SetParentLink(GameObject* parent) {
        parent_ = parent;
        ++transformEpoch_;
    }
    void SetHierarchyActive(bool active, bool callHooks);
    void MarkActiveSubtree(std::vector<GameObject*>& order);
    void RemoveChild(GameObject* child, std::unique_ptr<GameObject>& out);

    World* world_;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // false until the world adopts the object
    bool inWorld_ = false;  // adopted by the world (scene or survivor), not a template copy
    bool destroyPending_ = false;
    bool dontDestroyOnLoad_ = false;
    bool touched_ = false;

    /// Bumped by every change of a local transform or a parent, in any world.
    static inline uint64_t transformEpoch_ = 1;

    mutable WorldPose pose_;
    mutable uint64_t poseEpoch_ = 0;  // transformEpoch_ when the cache was last found good
    mutable uint64_t poseStamp_ = 0;  // 0: never computed; unique per computation
    mutable uint64_t poseParentStamp_ = 0;
    mutable const GameObject* poseParent_ = nullptr;
    mutable Vec3 posePosition_{0};
    mutable Quat poseRotation_ = Identity();
    mutable Vec3 poseScale_{1};
};

}  // namespace tw
