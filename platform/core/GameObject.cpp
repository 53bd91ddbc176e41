/*
 * Keeps a tree of objects in which a parent owns its children, and derives from it which objects
 * are active and where they stand in the world. Activation flows down from the object whose state
 * changed, with the world told so that hooks can run. Poses are pulled the other way: a setter
 * stores the local value and bumps a shared epoch, and Pose() later climbs the parents and
 * rebuilds only matrices whose inputs differ. Changes to an object in the world also queue it
 * there once.
 */
#include "platform/core/GameObject.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Component.h"
#include "platform/core/World.h"

namespace tw {

GameObject::GameObject(World& world, std::string n) : name(std::move(n)), world_(&world) {}

GameObject::~GameObject() {
    // Children first, then components: a component's destructor may still look at its
    // object, never at its children.
    children_.clear();
    // Left to the implicit member destruction, components_ would go before children_, since it is
    // declared later.
    components_.clear();
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value)
        return;
    activeSelf_ = value;
    if (!inWorld_)
        return;
    const bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    // Under an inactive parent, SetActive(true) only records activeSelf_: now stays false and no
    // hook runs until the parent's activation reaches this object through MarkActiveSubtree.
    const bool now = value && parentActive;
    if (now != activeInHierarchy_)
        SetHierarchyActive(now, true);
}

void GameObject::SetHierarchyActive(bool active, bool callHooks) {
    if (active) {
        // The whole subtree is active before the first Awake runs, so a parent's Awake
        // already finds its children's components; the hooks then run parent first.
        std::vector<GameObject*> order;
        MarkActiveSubtree(order);
        if (!callHooks)
            return;
        // The flag is tested again because a hook run earlier in this loop may have deactivated an
        // object further down the list.
        for (GameObject* o : order)
            if (o->activeInHierarchy_)
                world_->HierarchyActivated(*o);
    } else {
        // The hook runs while this object and its active descendants still count as active; the
        // flags are cleared afterwards, parent first.
        if (callHooks)
            world_->HierarchyDeactivated(*this);
        activeInHierarchy_ = false;
        // Indexed with the size read afresh, because a hook may add or remove children and that
        // would invalidate iterators.
        for (size_t i = 0; i < children_.size(); ++i) {
            GameObject& ch = *children_[i];
            if (ch.activeInHierarchy_)
                ch.SetHierarchyActive(false, callHooks);
        }
    }
}

void GameObject::MarkActiveSubtree(std::vector<GameObject*>& order) {
    activeInHierarchy_ = true;
    order.push_back(this);
    // A child switched off itself cuts off its whole branch, and one already active is not listed
    // a second time.
    for (auto& ch : children_)
        if (ch->activeSelf_ && !ch->activeInHierarchy_)
            ch->MarkActiveSubtree(order);
}

void GameObject::RemoveChild(GameObject* child, std::unique_ptr<GameObject>& out) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const std::unique_ptr<GameObject>& p) { return p.get() == child; });
    assert(it != children_.end());
    // Ownership moves out before the erase, which would otherwise destroy the child.
    out = std::move(*it);
    children_.erase(it);
    child->SetParentLink(nullptr);
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_)
        return;
    assert(newParent != this && (!newParent || !newParent->IsChildOf(*this)) &&
           "SetParent would make a cycle");
    // Read before unlinking: these getters go through parent_ and would give a different pose
    // under the new parent.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();

    std::unique_ptr<GameObject> self;
    if (parent_) {
        parent_->RemoveChild(this, self);
    } else if (inWorld_) {
        self = world_->DetachRoot(*this);
    }
    assert(self && "SetParent on an object nobody owns");

    if (newParent) {
        assert(newParent->inWorld_ == inWorld_ && "SetParent across a template and the world");
        SetParentLink(newParent);
        newParent->children_.push_back(std::move(self));
    } else {
        world_->AdoptRoot(std::move(self));
    }
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
        // World scale is the per-axis product up the tree, so a world scale of 6 under a parent
        // scale of 2 needs a local 3. An axis where the parent is 0 takes the world value rather
        // than dividing by zero.
        SetLocalScale(Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                           ps.z != 0 ? ws.z / ps.z : ws.z));
    }
    Touched();  // a new parent moves it in the world, whatever its local pose
    // Hooks come last, so they see the new parent and the final pose.
    if (inWorld_) {
        const bool now = activeSelf_ && (parent_ ? parent_->activeInHierarchy_ : true);
        if (now != activeInHierarchy_)
            SetHierarchyActive(now, true);
    }
}

GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "/A//B" finds the same as "A/B", still relative to this
        // object. An empty path returns the object itself.
        if (part.empty())
            continue;
        const GameObject* next = nullptr;
        // The first child with the name wins and there is no backtracking: with two children "A",
        // "A/B" looks only in the first.
        for (auto& ch : cur->children_)
            if (ch->name == part) {
                next = ch.get();
                break;
            }
        if (!next)
            return nullptr;
        cur = next;
    }
    return const_cast<GameObject*>(cur);
}

GameObject& GameObject::root() {
    GameObject* o = this;
    while (o->parent_)
        o = o->parent_;
    return *o;
}

std::string GameObject::Path() const {
    std::string p = "/" + name;
    for (const GameObject* o = parent_; o; o = o->parent_)
        p = "/" + o->name + p;
    return p;
}

bool GameObject::IsChildOf(const GameObject& ancestor) const {
    // Starts at the object itself, so an object counts as its own child; SetParent's cycle check
    // relies on the rest of the climb.
    for (const GameObject* o = this; o; o = o->parent_)
        if (o == &ancestor)
            return true;
    return false;
}

namespace {
uint64_t g_poseStamp = 0;
}

const GameObject::WorldPose& GameObject::Pose() const {
    if (poseStamp_ != 0 && poseEpoch_ == transformEpoch_)
        return pose_;
    const WorldPose* above = parent_ ? &parent_->Pose() : nullptr;
    // Must follow the parent's Pose() call above, which may give the parent a new stamp.
    const uint64_t aboveStamp = parent_ ? parent_->poseStamp_ : 0;
    // Stored even if the cache proves good below, so the next call can return without the climb.
    poseEpoch_ = transformEpoch_;
    // If an unrelated object moved, all of this still matches and the matrix is kept. If a
    // grandparent moved, the parent was just recomputed under a new stamp, so this pose is rebuilt
    // too.
    if (poseStamp_ != 0 && poseParent_ == parent_ && poseParentStamp_ == aboveStamp &&
        posePosition_ == localPosition && poseRotation_ == localRotation &&
        poseScale_ == localScale)
        return pose_;
    const Mat4 local = glm::translate(Mat4(1), localPosition) * glm::mat4_cast(localRotation) *
                       glm::scale(Mat4(1), localScale);
    pose_.matrix = above ? above->matrix * local : local;
    pose_.rotation = above ? above->rotation * localRotation : localRotation;
    pose_.scale = above ? above->scale * localScale : localScale;
    poseParent_ = parent_;
    poseParentStamp_ = aboveStamp;
    posePosition_ = localPosition;
    poseRotation_ = localRotation;
    poseScale_ = localScale;
    poseStamp_ = ++g_poseStamp;
    return pose_;
}

Mat4 GameObject::localToWorld() const {
    return Pose().matrix;
}

Vec3 GameObject::TransformPoint(Vec3 p) const {
    return Vec3(localToWorld() * Vec4(p, 1));
}

Vec3 GameObject::InverseTransformPoint(Vec3 p) const {
    return Vec3(glm::inverse(localToWorld()) * Vec4(p, 1));
}

Vec3 GameObject::position() const {
    // Needs only the parent's pose, so moving this object and reading its position does not
    // rebuild its own matrix.
    return parent_ ? Vec3(parent_->Pose().matrix * Vec4(localPosition, 1)) : localPosition;
}

void GameObject::Touched() {
    // The flag keeps an object that moves many times down to one entry in the world's list.
    if (touched_ || !inWorld_)
        return;
    touched_ = true;
    world_->touchedObjects_.push_back(this);
}

void GameObject::SetLayer(int value) {
    if (value == layer_)
        return;
    layer_ = value;
    Touched();
}

void GameObject::SetLocalPosition(Vec3 p) {
    if (p == localPosition_)
        return;
    localPosition_ = p;
    ++transformEpoch_;
    Touched();
}

void GameObject::SetLocalRotation(Quat q) {
    if (q == localRotation_)
        return;
    localRotation_ = q;
    ++transformEpoch_;
    Touched();
}

void GameObject::SetLocalScale(Vec3 s) {
    if (s == localScale_)
        return;
    localScale_ = s;
    ++transformEpoch_;
    Touched();
}

void GameObject::SetPosition(Vec3 p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quat GameObject::rotation() const {
    return parent_ ? parent_->Pose().rotation * localRotation : localRotation;
}

void GameObject::SetRotation(Quat q) {
    // World rotation is parent times local, so the parent's is undone from the left: a yaw of 90
    // under a parent yaw of 30 becomes a local 60.
    SetLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q);
}

Vec3 GameObject::lossyScale() const {
    return parent_ ? parent_->Pose().scale * localScale : localScale;
}

void GameObject::LookAt(Vec3 worldTarget, Vec3 up) {
    // A target at the object's own position gives a zero direction, for which LookRotation returns
    // the identity.
    SetRotation(LookRotation(worldTarget - position(), up));
}

Component& GameObject::Attach(std::unique_ptr<Component> c) {
    assert(c && !c->gameObject_);
    c->gameObject_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    // On an object outside the world the component is only stored; the world is not told of it
    // here.
    if (inWorld_)
        world_->ComponentAttached(ref);
    return ref;
}

}  // namespace tw
