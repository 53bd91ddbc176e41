/*
 * Owns the object tree, the systems and the running routines, and drives them through one fixed
 * order of phases in Frame. Objects enter through Adopt or a scene load, which register their
 * components and then wake them; enabled components sit in one list per hook, and the phases walk
 * those lists. Callbacks may create, disable or destroy things at nearly any point, so additions
 * wait in side lists, departures leave null slots, and destroyed objects are freed only near the
 * end of the frame. Routines record what they wait for on their task, and the matching pass
 * resumes them.
 */
#include "platform/core/World.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdio>

#include "platform/scene/Assets.h"
#include "platform/scene/SceneLoader.h"

namespace tw {

namespace {
// Time comparisons tolerate the rounding of summed frame times (120 x 1/60 != 2 exactly).
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

// Allocated one by one on the heap, because the coroutine promise keeps a pointer to `task` and
// callers hold references while `routines_` grows.
struct World::RoutineEntry {
    uint64_t id = 0;
    Routine::Handle handle;  // outermost frame; owns the nested ones
    RoutineTask task;
    Ref<Component> owner;
    // Compared by address only, so an owner's routines can still be matched when `owner` already
    // reads empty.
    Component* ownerRaw = nullptr;
    // True while the coroutine is on the call stack, when its frame must not be destroyed.
    bool running = false;
    bool dead = false;
};

World::World(WorldSettings settings)
    : settings_(std::move(settings)),
      assets_(std::make_unique<AssetDatabase>(*this, settings_.assetRoot)),
      random_(settings_.seed) {}

World::~World() {
    // Routines die first: their frames may hold Refs and captured state of components.
    for (auto& e : routines_)
        if (e->handle)
            e->handle.destroy();
    routines_.clear();
    // Then everything goes as at quit: OnDisable and OnDestroy, scene first.
    while (!sceneRoots_.empty())
        RemoveObjectNow(*sceneRoots_.back());
    while (!survivors_.empty())
        RemoveObjectNow(*survivors_.back());
    systems_.clear();
}

// The counter is shared by the whole process and atomic, so each call gets a slot of its own even
// across threads and worlds.
size_t World::NextSystemSlot() {
    static std::atomic<size_t> next{0};
    return next++;
}

void World::AddSystem(size_t slot, std::unique_ptr<WorldSystem> system) {
    if (slot >= systemSlots_.size())
        systemSlots_.resize(slot + 1, nullptr);
    // The slot is filled at once, so the system can be looked up while it is still pending and not
    // yet part of any phase.
    systemSlots_[slot] = system.get();
    // A system made during a phase (a callback touching a service for the first time) joins
    // the phase lists once no phase is walking them.
    pendingSystems_.push_back(std::move(system));
    if (systemWalkDepth_ == 0)
        MergePendingSystems();
}

void World::MergePendingSystems() {
    if (pendingSystems_.empty())
        return;
    for (auto& s : pendingSystems_)
        systems_.push_back(std::move(s));
    pendingSystems_.clear();
    // Stable, so systems with equal Order() keep the sequence in which they were added.
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
}

template <typename F>
void World::ForEachSystem(F&& f) {
    if (systemWalkDepth_ == 0)
        MergePendingSystems();
    // Walks can nest, for example when a system's phase activates an object and HierarchyActivated
    // walks the systems again. Only an outermost walk merges, so `systems_` never changes under an
    // index in use.
    ++systemWalkDepth_;
    for (size_t i = 0; i < systems_.size(); ++i)
        f(*systems_[i]);
    --systemWalkDepth_;
}

// --- Objects ---------------------------------------------------------------------------

std::vector<GameObject*> World::TakeTouchedObjects() {
    // Flag and list go together: clearing `touched_` on everything taken lets a later touch put
    // the object on the new list.
    std::vector<GameObject*> taken;
    taken.swap(touchedObjects_);
    for (GameObject* o : taken)
        o->touched_ = false;
    return taken;
}

// Marks the subtree as part of this world and gives its components their order, parent before
// children. No callback runs here; activation is a separate step that comes after.
void World::RegisterSubtree(GameObject& obj) {
    obj.inWorld_ = true;
    obj.world_ = this;
    for (auto& c : obj.components_)
        RegisterComponent(*c);
    for (auto& ch : obj.children_)
        RegisterSubtree(*ch);
}

GameObject& World::CreateObject(std::string name, GameObject* parent) {
    return Adopt(std::make_unique<GameObject>(*this, std::move(name)), parent);
}

void World::AdoptRoot(std::unique_ptr<GameObject> obj) {
    GameObject& ref = *obj;
    // An object that is already in the world only changes owner here; registering and waking are
    // for newcomers.
    const bool fresh = !ref.inWorld_;
    ref.SetParentLink(nullptr);
    (ref.dontDestroyOnLoad_ ? survivors_ : sceneRoots_).push_back(std::move(obj));
    if (fresh) {
        RegisterSubtree(ref);
        if (ref.activeSelf_)
            ref.SetHierarchyActive(true, true);
    }
}

// Hands ownership to the caller without running any callback. Null means the object is in neither
// root list, as for a child.
std::unique_ptr<GameObject> World::DetachRoot(GameObject& obj) {
    for (auto* list : {&sceneRoots_, &survivors_}) {
        auto it =
            std::find_if(list->begin(), list->end(),
                         [&](const std::unique_ptr<GameObject>& p) { return p.get() == &obj; });
        if (it != list->end()) {
            auto out = std::move(*it);
            list->erase(it);
            return out;
        }
    }
    return nullptr;
}

GameObject& World::Adopt(std::unique_ptr<GameObject> obj, GameObject* parent) {
    GameObject& ref = *obj;
    if (!parent) {
        AdoptRoot(std::move(obj));
        return ref;
    }
    assert(parent->inWorld_);
    // Link and ownership are both in place before activation, so Awake already sees the object
    // under its parent.
    ref.SetParentLink(parent);
    parent->children_.push_back(std::move(obj));
    RegisterSubtree(ref);
    if (ref.activeSelf_ && parent->activeInHierarchy_)
        ref.SetHierarchyActive(true, true);
    return ref;
}

std::unique_ptr<GameObject> World::BuildCopy(const Template& t) {
    auto built = t.Build(*this);
    // A failed build is a programmer error here, so there is no error path for callers to handle.
    assert(built.ok() && "template failed to build; templates are checked when loaded");
    return std::move(built).value();
}

GameObject& World::Instantiate(const Template& t, GameObject* parent) {
    return Adopt(BuildCopy(t), parent);
}

GameObject& World::Instantiate(const Template& t, Vec3 position, Quat rotation,
                               GameObject* parent) {
    // The pose is set before Awake runs, as a copy is born where it is spawned.
    std::unique_ptr<GameObject> obj = BuildCopy(t);
    // The link is there only while the pose is set. It comes off again because Adopt makes the
    // lasting link together with the ownership.
    obj->SetParentLink(parent);
    obj->SetPosition(position);
    obj->SetRotation(rotation);
    obj->SetParentLink(nullptr);
    return Adopt(std::move(obj), parent);
}

void World::Destroy(GameObject* obj, float delay) {
    if (!obj || !obj->Alive())
        return;
    if (delay > 0) {
        // Held as a Ref, so an object removed before its time is up reads as null and the later
        // Destroy call does nothing.
        delayedDestroy_.emplace_back(time_ + delay, Ref<GameObject>(obj));
        return;
    }
    if (obj->destroyPending_)
        return;
    // The object stays alive and keeps running until RemoveDestroyed; the flag keeps a second call
    // from queueing it twice.
    obj->destroyPending_ = true;
    destroyQueue_.emplace_back(obj);
}

void World::Destroy(Component* c) {
    if (!c || !c->Alive() || c->destroyPending_)
        return;
    c->destroyPending_ = true;
    componentDestroyQueue_.emplace_back(c);
}

void World::DontDestroyOnLoad(GameObject& obj) {
    if (obj.parent_) {
        std::fprintf(stderr, "DontDestroyOnLoad: '%s' is not a root object; ignored\n",
                     obj.Path().c_str());
        return;
    }
    if (obj.dontDestroyOnLoad_)
        return;
    // Moves the object between the root lists without disabling or waking it. ReplaceScene empties
    // `sceneRoots_` only, which is what lets survivors outlast a scene.
    auto owned = DetachRoot(obj);
    assert(owned);
    obj.dontDestroyOnLoad_ = true;
    survivors_.push_back(std::move(owned));
}

std::vector<GameObject*> World::Roots() const {
    std::vector<GameObject*> out;
    out.reserve(survivors_.size() + sceneRoots_.size());
    for (auto& r : survivors_)
        out.push_back(r.get());
    for (auto& r : sceneRoots_)
        out.push_back(r.get());
    return out;
}

namespace {
// Searches depth first, parent before children, and skips the whole subtree of an inactive object.
// With `all` null it stops at the first match and returns true; otherwise it collects every match
// and returns false.
bool FindTagged(GameObject& o, std::string_view tag, std::vector<GameObject*>* all,
                GameObject** first) {
    if (!o.activeInHierarchy())
        return false;
    if (o.tag == tag) {
        if (!all) {
            *first = &o;
            return true;
        }
        all->push_back(&o);
    }
    for (auto& ch : o.children())
        if (FindTagged(*ch, tag, all, first))
            return true;
    return false;
}
}  // namespace

GameObject* World::FindWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    for (auto* r : Roots())
        if (FindTagged(*r, tag, nullptr, &found))
            return found;
    return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto* r : Roots())
        FindTagged(*r, tag, &out, nullptr);
    return out;
}

GameObject* World::Find(std::string_view path) const {
    // "/A/B/C" becomes root name "A" and rest "B/C"; without a slash the rest is empty.
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    const size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (auto* r : Roots()) {
        if (r->name != rootName)
            continue;
        // When this root has no active match the search goes on, as several roots may share a
        // name.
        GameObject* o = r->Find(rest);
        if (o && o->activeInHierarchy())
            return o;
    }
    return nullptr;
}

// --- Lifecycle -------------------------------------------------------------------------

void World::ComponentAttached(Component& c) {
    RegisterComponent(c);
    if (c.gameObject_->activeInHierarchy_)
        CallAwakeEnable(c);
}

// The one place where Awake and OnEnable are called. It may be called repeatedly: `awoken_` and
// `enabledCalled_` are set before their callbacks, so a nested call does not run them again.
void World::CallAwakeEnable(Component& c) {
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
    }
    // Tested after Awake on purpose, since Awake may have disabled the component or deactivated
    // its object.
    if (c.enabled_ && !c.enabledCalled_ && c.gameObject_->activeInHierarchy_ && c.Alive()) {
        c.enabledCalled_ = true;
        JoinHooks(c);
        c.OnEnable();
        // Queued on each enable until Start has run. Duplicates do no harm, because
        // RunPendingStarts checks `started_`.
        if (!c.started_)
            pendingStart_.emplace_back(&c);
    }
}

void World::HierarchyActivated(GameObject& obj) {
    // Systems hear of an activation before the components do, and of a deactivation after them, so
    // callbacks run while the systems count the object as active.
    ForEachSystem([&](WorldSystem& s) { s.ObjectActivityChanged(obj, true); });
    // Walked by index because a callback may attach components to this object; the check inside
    // stops the walk if a callback deactivates it.
    for (size_t i = 0; i < obj.components_.size(); ++i) {
        if (!obj.activeInHierarchy_)
            break;
        CallAwakeEnable(*obj.components_[i]);
    }
}

void World::HierarchyDeactivated(GameObject& obj) {
    for (size_t i = 0; i < obj.components_.size(); ++i) {
        Component& c = *obj.components_[i];
        if (c.enabledCalled_) {
            // Cleared first, so a callback that disables the component again does not get a second
            // OnDisable.
            c.enabledCalled_ = false;
            LeaveHooks(c);
            c.OnDisable();
        }
        if (c.routineCount_ > 0)
            StopRoutinesOf(c);
    }
    ForEachSystem([&](WorldSystem& s) { s.ObjectActivityChanged(obj, false); });
}

void World::ComponentEnabled(Component& c) {
    if (c.gameObject_->activeInHierarchy_)
        CallAwakeEnable(c);
}

void World::ComponentDisabled(Component& c) {
    // Disabling only the component leaves its routines running, as the engine it mirrors.
    if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        LeaveHooks(c);
        c.OnDisable();
    }
}

void World::RunPendingStarts() {
    // Start may create components whose Start is then due in this same pass.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i].get();
        // A component that is disabled or inactive now is dropped from the list, and enabling it
        // queues it again.
        if (!c || c->started_ || !c->isActiveAndEnabled())
            continue;
        c->started_ = true;
        c->Start();
    }
    pendingStart_.clear();
}

void World::RegisterComponent(Component& c) {
    if (c.registered_)
        return;
    c.registered_ = true;
    // The order number is given once per registration and only grows. It fixes the calling order
    // within each hook, so disabling and enabling a component does not move it to the back.
    c.order_ = nextComponentOrder_++;
    ++liveComponents_;
    if (c.enabledCalled_)
        JoinHooks(c);
}

// Only puts the component on the joining lists; MergeJoining moves it into the walked list.
// SIZE_MAX means "no slot", so a component that already has a place or is waiting for one is not
// added twice.
void World::JoinHooks(Component& c) {
    if (!c.registered_)
        return;
    uint8_t missing = 0;
    // Looked up by the object's actual type, one bit per hook: a mask of 5 skips hooks 0 and 2.
    if (auto it = missingHooks_.find(std::type_index(typeid(c))); it != missingHooks_.end())
        missing = it->second;
    for (size_t h = 0; h < kHookCount; ++h) {
        if ((missing & (1u << h)) || c.hookIndex_[h] != SIZE_MAX || c.joinSlot_[h] != SIZE_MAX)
            continue;
        c.joinSlot_[h] = hookLists_[h].joining.size();
        hookLists_[h].joining.push_back(&c);
    }
}

void World::LeaveHooks(Component& c) {
    for (size_t h = 0; h < kHookCount; ++h) {
        HookList& list = hookLists_[h];
        if (c.hookIndex_[h] < list.items.size() && list.items[c.hookIndex_[h]] == &c) {
            // Nulled rather than erased, since a walk may be in progress and the other components'
            // stored indices must stay right.
            list.items[c.hookIndex_[h]] = nullptr;
            ++list.removed;
        }
        c.hookIndex_[h] = SIZE_MAX;
        if (c.joinSlot_[h] < list.joining.size() && list.joining[c.joinSlot_[h]] == &c)
            list.joining[c.joinSlot_[h]] = nullptr;
        c.joinSlot_[h] = SIZE_MAX;
    }
}

// Rebuilds the list in `order_` sequence, dropping nulls. With orders 2, null, 7 in the list and
// 9, 5 joining, the result is 2, 5, 7, 9 and each index is rewritten. It replaces the vector, so
// it must not run during a walk of the same hook.
void World::MergeJoining(size_t h) {
    HookList& list = hookLists_[h];
    if (list.joining.empty())
        return;
    std::vector<Component*> joining;
    joining.reserve(list.joining.size());
    for (Component* c : list.joining)
        if (c) {
            c->joinSlot_[h] = SIZE_MAX;
            joining.push_back(c);
        }
    list.joining.clear();
    std::sort(joining.begin(), joining.end(),
              [](const Component* a, const Component* b) { return a->order_ < b->order_; });
    std::vector<Component*> next;
    next.reserve(list.items.size() - list.removed + joining.size());
    auto add = [&](Component* c) {
        c->hookIndex_[h] = next.size();
        next.push_back(c);
    };
    size_t j = 0;
    for (Component* c : list.items) {
        if (!c)
            continue;
        while (j < joining.size() && joining[j]->order_ < c->order_)
            add(joining[j++]);
        add(c);
    }
    while (j < joining.size())
        add(joining[j++]);
    list.items = std::move(next);
    list.removed = 0;
}

// Records for the component's whole type that this hook needs no calls, so later joins skip it.
// Only `c` gives up its slot now; others of its type keep theirs until they are reported or leave.
void World::HookMissing(Component& c, Hook hook) {
    const size_t h = static_cast<size_t>(hook);
    missingHooks_[std::type_index(typeid(c))] |= static_cast<uint8_t>(1u << h);
    HookList& list = hookLists_[h];
    if (c.hookIndex_[h] < list.items.size() && list.items[c.hookIndex_[h]] == &c) {
        list.items[c.hookIndex_[h]] = nullptr;
        ++list.removed;
    }
    c.hookIndex_[h] = SIZE_MAX;
}

size_t World::hookListSize(Hook hook) const {
    const HookList& list = hookLists_[static_cast<size_t>(hook)];
    // Counts components still waiting to join, so the number is right between merges.
    return list.items.size() - list.removed +
           static_cast<size_t>(std::count_if(list.joining.begin(), list.joining.end(),
                                             [](const Component* c) { return c != nullptr; }));
}

template <typename F>
void World::ForEachComponent(Hook hook, F&& f) {
    // Components enabled during the walk wait for the next frame; removed ones leave a null.
    MergeJoining(static_cast<size_t>(hook));
    std::vector<Component*>& items = hookLists_[static_cast<size_t>(hook)].items;
    const size_t n = items.size();
    for (size_t i = 0; i < n; ++i) {
        // Read afresh for every slot, because an earlier call in the same walk may have nulled it.
        // A component whose Start has not run yet is passed over.
        Component* c = items[i];
        if (c && c->started_ && c->enabled_ && c->gameObject_->activeInHierarchy_)
            f(*c);
    }
}

// --- The frame -------------------------------------------------------------------------

void World::Frame(float dt) {
    ++frame_;
    deltaTime_ = dt;
    time_ += dt;

    ForEachSystem([&](WorldSystem& s) { s.BeginFrame(); });
    // Before the fixed steps and Update, so components enabled since the last pass get Start
    // before their first hook call.
    RunPendingStarts();

    // Capping the frame time limits how many steps a slow frame must catch up on. With a step of
    // 0.02 and a frame of 0.05, two steps run and 0.01 carries over.
    accumulator_ += std::min<double>(dt, maximumDeltaTime);
    while (accumulator_ >= fixedDeltaTime - kTimeEpsilon) {
        accumulator_ -= fixedDeltaTime;
        FixedStep();
    }
    // The tolerance can let a step run slightly early and leave a tiny negative rest, which is
    // dropped.
    if (accumulator_ < 0)
        accumulator_ = 0;

    inUpdatePhase_ = true;
    ForEachComponent(Hook::Update, [](Component& c) { c.Update(); });
    inUpdatePhase_ = false;

    ResumeRoutines(WaitKind::Seconds);
    for (auto it = delayedDestroy_.begin(); it != delayedDestroy_.end();) {
        if (time_ >= it->first - kTimeEpsilon) {
            // Only queues the object, so it still gets this frame's LateUpdate and drawing before
            // RemoveDestroyed takes it.
            Destroy(it->second.get());
            it = delayedDestroy_.erase(it);
        } else {
            ++it;
        }
    }

    ForEachSystem([&](WorldSystem& s) { s.Update(dt); });

    ForEachComponent(Hook::LateUpdate, [](Component& c) { c.LateUpdate(); });
    // A second pass for components enabled since the first, so that their Start runs before
    // anything is drawn.
    RunPendingStarts();
    ForEachSystem([&](WorldSystem& s) { s.LateUpdate(dt); });

    ForEachSystem([&](WorldSystem& s) { s.Draw(); });
    ForEachComponent(Hook::OnGUI, [](Component& c) { c.OnGUI(); });
    ResumeRoutines(WaitKind::EndOfFrame);

    // Removal comes before a scene load, so objects already queued for destruction go first. The
    // two cleanup calls after it shrink lists that no phase is walking any more.
    RemoveDestroyed();
    CompleteSceneLoad();
    CompactRoutines();
    PruneComponentList();
    ForEachSystem([&](WorldSystem& s) { s.EndFrame(); });
}

void World::FixedStep() {
    inFixedStep_ = true;
    ForEachComponent(Hook::FixedUpdate, [](Component& c) { c.FixedUpdate(); });
    ForEachSystem([&](WorldSystem& s) { s.PhysicsStep(fixedDeltaTime); });
    // Counted before the routine pass: a wait set in FixedUpdate at count 10 has wakeStep 11 and
    // resumes after this step's physics, while one set during the pass gets 12 and waits for the
    // next step.
    ++fixedSteps_;
    fixedTime_ += fixedDeltaTime;
    ResumeRoutines(WaitKind::PhysicsStep);
    ForEachSystem([&](WorldSystem& s) { s.AfterPhysicsStep(fixedDeltaTime); });
    inFixedStep_ = false;
}

// --- Routines --------------------------------------------------------------------------

void detail::ScheduleSeconds(RoutineTask& task, float seconds) {
    // Zero and negative times become a plain next-frame wait, for which `wakeTime` is not looked
    // at.
    task.world->ScheduleRoutine(task, seconds > 0 ? WaitKind::Seconds : WaitKind::NextFrame,
                                seconds);
}
void detail::ScheduleNextFrame(RoutineTask& task) {
    task.world->ScheduleRoutine(task, WaitKind::NextFrame, 0);
}
void detail::ScheduleEndOfFrame(RoutineTask& task) {
    task.world->ScheduleRoutine(task, WaitKind::EndOfFrame, 0);
}
void detail::SchedulePhysicsStep(RoutineTask& task) {
    task.world->ScheduleRoutine(task, WaitKind::PhysicsStep, 0);
}

void World::ScheduleRoutine(RoutineTask& task, WaitKind kind, float seconds) {
    task.wait = kind;
    // Set for timed waits too, so even a very short one cannot resume in the frame that set it.
    task.wakeFrame = frame_ + 1;
    task.wakeTime = time_ + seconds;
    task.wakeStep = fixedSteps_ + 1;
    // The task remembers the pass that set the wait, so a pass never resumes a routine
    // twice (a routine awaiting the end of the frame from inside that pass waits a frame).
    task.phaseSeq = phaseSeq_;
}

Coroutine World::StartRoutine(Component& owner, Routine routine) {
    // Whenever the routine is refused, the `routine` parameter still owns the frame and frees it
    // on return.
    if (!routine.valid())
        return {};
    if (!owner.gameObject_->activeInHierarchy_) {
        std::fprintf(stderr, "StartCoroutine: '%s' is inactive; the routine was not started\n",
                     owner.gameObject_->Path().c_str());
        return {};
    }
    auto e = std::make_unique<RoutineEntry>();
    e->id = nextRoutineId_++;
    e->handle = routine.release();
    e->owner = Ref<Component>(&owner);
    e->ownerRaw = &owner;
    e->task.world = this;
    e->task.current = e->handle;
    // Must be set before the first resume, as each wait reaches its task through the promise.
    e->handle.promise().task = &e->task;
    ++owner.routineCount_;
    RoutineEntry& ref = *e;
    routines_.push_back(std::move(e));
    Resume(ref);
    // `ref` is still valid even if the routine has already ended, because entries are erased only
    // by CompactRoutines, which does nothing while a routine is being resumed.
    return ref.dead ? Coroutine{} : Coroutine{ref.id};
}

void World::Resume(RoutineEntry& e) {
    // Cleared so that the old wait cannot match again; the routine sets a new one if it suspends
    // on another wait.
    e.task.wait = WaitKind::None;
    e.running = true;
    ++resumeDepth_;
    // Resumes the innermost frame. When a nested routine ends, its final awaiter switches
    // `current` to the caller and carries on there within this same call.
    e.task.current.resume();
    --resumeDepth_;
    e.running = false;
    if (e.task.done || e.dead)
        KillRoutine(e);
}

void World::KillRoutine(RoutineEntry& e) {
    if (e.running) {
        // It stopped itself (or its object) mid-step: free it once it suspends.
        e.dead = true;
        return;
    }
    if (!e.handle)
        return;
    Routine::Handle h = e.handle;
    // Emptied before the frame is destroyed, since destructors of the routine's locals may stop
    // routines again and must find nothing left to free.
    e.handle = {};
    e.dead = true;
    if (Component* c = e.owner.get())
        --c->routineCount_;
    // Destroying the outermost frame also destroys the nested ones, whose Routine objects live
    // inside it.
    h.destroy();
}

void World::ResumeRoutines(WaitKind kind) {
    // A wait set during pass 7 carries 7 and is skipped by pass 7 but open to pass 8. Routines
    // started during the pass are appended and visited, and skipped for the same reason.
    const uint64_t pass = ++phaseSeq_;
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineEntry& e = *routines_[i];
        if (e.dead || e.running || e.task.phaseSeq >= pass)
            continue;
        const WaitKind w = e.task.wait;
        bool due = false;
        switch (kind) {
            case WaitKind::Seconds:  // the frame's routine pass takes both frame waits
                due = (w == WaitKind::NextFrame && frame_ >= e.task.wakeFrame) ||
                      (w == WaitKind::Seconds && frame_ >= e.task.wakeFrame &&
                       time_ >= e.task.wakeTime - kTimeEpsilon);
                break;
            case WaitKind::EndOfFrame:
                due = w == WaitKind::EndOfFrame;
                break;
            case WaitKind::PhysicsStep:
                due = w == WaitKind::PhysicsStep && fixedSteps_ >= e.task.wakeStep;
                break;
            default:
                break;
        }
        if (!due)
            continue;
        Component* owner = e.owner.get();
        // The owner is checked again at the moment of resuming, so a routine never continues for a
        // removed or inactive object.
        if (!owner || !owner->gameObject_->activeInHierarchy_) {
            KillRoutine(e);
            continue;
        }
        Resume(e);
    }
}

void World::StopRoutine(Coroutine& handle) {
    if (!handle)
        return;
    for (auto& e : routines_)
        if (e->id == handle.id && !e->dead) {
            KillRoutine(*e);
            break;
        }
    // Emptied even when no entry matched, as the routine may have ended by itself.
    handle = {};
}

void World::StopRoutinesOf(const Component& owner) {
    for (size_t i = 0; i < routines_.size(); ++i) {
        RoutineEntry& e = *routines_[i];
        if (!e.dead && e.ownerRaw == &owner)
            KillRoutine(e);
    }
}

size_t World::liveRoutineCount() const {
    return static_cast<size_t>(
        std::count_if(routines_.begin(), routines_.end(), [](const auto& e) { return !e->dead; }));
}

void World::CompactRoutines() {
    // While a routine is on the stack, references and indices into `routines_` are still in use
    // further up.
    if (resumeDepth_ > 0)
        return;
    // Dead entries that were running when stopped are freed now.
    for (auto& e : routines_)
        if (e->dead && e->handle && !e->running) {
            Routine::Handle h = e->handle;
            e->handle = {};
            if (Component* c = e->owner.get())
                --c->routineCount_;
            h.destroy();
        }
    std::erase_if(routines_, [](const auto& e) { return e->dead && !e->handle; });
}

// --- Removal ---------------------------------------------------------------------------

void World::CollectForRemoval(GameObject& obj, std::vector<GameObject*>& out) {
    // Parents come before their children, which sets the order of the OnDestroy calls in
    // RemoveObjectNow.
    out.push_back(&obj);
    for (auto& ch : obj.children_)
        CollectForRemoval(*ch, out);
}

void World::RemoveObjectNow(GameObject& obj) {
    // Deactivated first, while the whole subtree is still intact and linked.
    if (obj.activeInHierarchy_)
        obj.SetHierarchyActive(false, true);
    std::vector<GameObject*> subtree;
    CollectForRemoval(obj, subtree);
    for (GameObject* o : subtree) {
        for (auto& c : o->components_) {
            if (c->routineCount_ > 0)
                StopRoutinesOf(*c);
            if (c->awoken_) {
                // Cleared first so that OnDestroy runs once; a component that never had Awake gets
                // no OnDestroy.
                c->awoken_ = false;
                c->OnDestroy();
            }
        }
    }
    // A second loop, so every OnDestroy in the subtree has run before systems let go of any of its
    // objects.
    for (GameObject* o : subtree) {
        if (o->touched_) {
            o->touched_ = false;
            // `touchedObjects_` holds plain pointers, so the object must leave it before it is
            // freed.
            std::erase(touchedObjects_, o);
        }
        ForEachSystem([&](WorldSystem& s) { s.ObjectRemoved(*o); });
        for (auto& c : o->components_)
            ClearComponentSlot(*c);
    }
    std::unique_ptr<GameObject> owned;
    if (obj.parent_)
        obj.parent_->RemoveChild(&obj, owned);
    else
        owned = DetachRoot(obj);
    // `owned` frees the subtree here; Refs to any of it read empty from now on.
}

void World::RemoveDestroyed() {
    // OnDestroy may destroy further objects; keep going until nothing is queued.
    for (int guard = 0; guard < 64 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty());
         ++guard) {
        // Taken out of the queue first, so components queued by the callbacks go to the next round
        // instead of growing the list being walked. After 64 rounds the rest waits for the next
        // frame.
        auto comps = std::move(componentDestroyQueue_);
        componentDestroyQueue_.clear();
        for (auto& ref : comps) {
            Component* c = ref.get();
            if (!c)
                continue;
            GameObject& o = *c->gameObject_;
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                LeaveHooks(*c);
                c->OnDisable();
            }
            if (c->routineCount_ > 0)
                StopRoutinesOf(*c);
            if (c->awoken_)
                c->OnDestroy();
            ClearComponentSlot(*c);
            std::erase_if(o.components_, [&](const auto& p) { return p.get() == c; });
        }
        auto objs = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& ref : objs)
            if (GameObject* o = ref.get())
                RemoveObjectNow(*o);
    }
}

void World::ClearComponentSlot(Component& c) {
    if (!c.registered_)
        return;
    // Guards the count: a component is subtracted once, however often it is cleared.
    c.registered_ = false;
    --liveComponents_;
    LeaveHooks(c);
}

void World::PruneComponentList() {
    // Removed slots are counted as they are cleared, so a frame without removals costs nothing.
    for (size_t h = 0; h < kHookCount; ++h) {
        HookList& list = hookLists_[h];
        // Compacts only lists of 64 slots or more that are at least half empty: 50 nulls in 100
        // triggers it, 49 does not. Smaller lists lose their nulls at the next merge that has
        // something to add.
        if (list.items.size() < 64 || list.removed * 2 < list.items.size())
            continue;
        std::vector<Component*> next;
        next.reserve(list.items.size() - list.removed);
        for (Component* c : list.items)
            if (c) {
                c->hookIndex_[h] = next.size();
                next.push_back(c);
            }
        list.items = std::move(next);
        list.removed = 0;
    }
}

// --- Scenes ----------------------------------------------------------------------------

void World::LoadScene(std::string name) {
    // Takes effect near the end of the frame; a later call in the same frame replaces the name.
    pendingScene_ = std::move(name);
    sceneLoadPending_ = true;
}

Status World::LoadSceneNow(std::string_view name) {
    return ReplaceScene(name);
}

void World::CompleteSceneLoad() {
    if (!sceneLoadPending_)
        return;
    // Flag and name are taken before the load, so an Awake in the new scene can ask for another
    // scene and have it load next frame.
    sceneLoadPending_ = false;
    const std::string name = std::move(pendingScene_);
    Status s = ReplaceScene(name);
    if (!s) {
        sceneLoadError_ = s.error();
        std::fprintf(stderr, "%s\n", s.error().c_str());
    }
}

Status World::ReplaceScene(std::string_view name) {
    // Loaded before anything is removed, so a failed load leaves the current scene running.
    auto loaded = LoadSceneFile(*this, name);
    if (!loaded)
        return Error{loaded.error()};
    while (!sceneRoots_.empty())
        RemoveObjectNow(*sceneRoots_.back());
    sceneName_ = std::string(name);
    // Every object of the new scene exists and is active before the first Awake, so an
    // Awake can find any object of its scene, whichever comes first in the file.
    std::vector<GameObject*> order;
    // This loop registers and marks only; the callbacks wait for the loop below.
    for (auto& root : loaded.value()) {
        GameObject& ref = *root;
        sceneRoots_.push_back(std::move(root));
        RegisterSubtree(ref);
        if (ref.activeSelf_)
            ref.MarkActiveSubtree(order);
    }
    for (GameObject* o : order)
        if (o->activeInHierarchy_)
            HierarchyActivated(*o);
    return {};
}

}  // namespace tw
