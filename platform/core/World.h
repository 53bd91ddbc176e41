// The world owns every live object and runs the frame loop. One frame (Frame(dt)):
//   1. pending Start calls;
//   2. fixed steps of 0.02 s, as many as the accumulated time allows (at most 0.333 s of
//      game time a frame; the rest is dropped). Each: FixedUpdate, systems' PhysicsStep
//      (simulation and contact notices), routines waiting for the physics step, systems'
//      AfterPhysicsStep (tweens on physics steps);
//   3. Update;
//   4. routines waiting one frame or whose seconds have passed; due delayed removals;
//   5. systems' Update (tweens);
//   6. LateUpdate, Start of components created during the frame, systems' LateUpdate
//      (camera brain);
//   7. systems' Draw, OnGUI, routines waiting for the end of the frame;
//   8. removal of destroyed objects (after OnDisable and OnDestroy); a scene load asked for
//      during the frame completes here, so the new scene's callbacks start next frame.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Result.h"
#include "platform/core/Routine.h"

namespace tw {

class World;
class AssetDatabase;
class Template;

/// An engine service living in the world (physics, tweens, cameras, input...). The world
/// calls its phase hooks in the frame order above; systems are created on first use.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    /// Among systems, lower runs first within a phase.
    virtual int Order() const { return 0; }
    /// Start of a frame, before pending Start calls (input takes this frame's events here).
    virtual void BeginFrame() {}
    virtual void PhysicsStep(float /*dt*/) {}
    virtual void AfterPhysicsStep(float /*dt*/) {}
    virtual void Update(float /*dt*/) {}
    virtual void LateUpdate(float /*dt*/) {}
    virtual void Draw() {}
    /// Called when an object's hierarchy activity changes (before OnDisable/after OnEnable).
    virtual void ObjectActivityChanged(GameObject& /*obj*/, bool /*active*/) {}
    /// Called for every object about to be freed.
    virtual void ObjectRemoved(GameObject& /*obj*/) {}
    /// Very end of a frame, after removals and scene loads (per-frame input flags reset).
    virtual void EndFrame() {}
};

struct WorldSettings {
    /// Folder holding scenes/, templates/, materials/ and the rest of the level data.
    std::filesystem::path assetRoot;
    /// The persistent data folder (save files); empty means the per-user default.
    std::filesystem::path dataRoot;
    /// Settings file for the platform kits' keys (see platform/kits); empty: none.
    std::filesystem::path configFile;
    uint64_t seed = 1;
};

class World {
public:
    explicit World(WorldSettings settings = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- The frame ----------------------------------------------------------------------
    /// Runs one frame of `dt` seconds (1/60 headless).
    void Frame(float dt);
    /// Game time in seconds at the current frame (inside a fixed step: that step's time).
    double time() const { return inFixedStep_ ? fixedTime_ : time_; }
    /// Seconds covered by this frame (inside a fixed step: the step time, 0.02).
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime : deltaTime_; }
    uint64_t frameCount() const { return frame_; }
    uint64_t fixedStepCount() const { return fixedSteps_; }
    bool inFixedStep() const { return inFixedStep_; }
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    /// Frame-rate cap asked for by the game; the window loop honours it (-1: none).
    int targetFrameRate = -1;
    /// Screen size in pixels (the window's, or 1080 x 1920 headless unless told otherwise).
    int screenWidth = 1080;
    int screenHeight = 1920;

    // --- Objects ------------------------------------------------------------------------
    /// A new active root object in the current scene (or under `parent`).
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    /// A copy of a template; references inside the copy point into the copy. Its Awake and
    /// OnEnable run before this returns. A template that fails to build asserts: templates
    /// are checked when loaded.
    GameObject& Instantiate(const Template& t, GameObject* parent = nullptr);
    GameObject& Instantiate(const Template& t, Vec3 position, Quat rotation,
                            GameObject* parent = nullptr);
    /// Removes the object `delay` seconds from now, at the end of that frame; until then it
    /// stays usable. A second call can only bring the removal forward.
    void Destroy(GameObject* obj, float delay = 0);
    void Destroy(Component* c);
    /// Keeps a root object (and its subtree) across scene loads.
    void DontDestroyOnLoad(GameObject& obj);

    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    /// An active object by path: "/Root/Child" or a root name.
    GameObject* Find(std::string_view path) const;
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (auto* root : Roots())
            if (auto* t = root->GetComponentInChildren<T>(includeInactive))
                return t;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto* root : Roots())
            root->GetComponentsInChildren<T>(out, includeInactive);
        return out;
    }
    /// Root objects: survivors first, then the scene's, in creation order.
    std::vector<GameObject*> Roots() const;

    // --- Scenes -------------------------------------------------------------------------
    /// Replaces the current scene at the end of this frame.
    void LoadScene(std::string name);
    /// Replaces the current scene now (start-up and tests). Nothing changes on failure.
    Status LoadSceneNow(std::string_view name);
    const std::string& activeSceneName() const { return sceneName_; }
    /// Message of the last scene load that failed, empty if none did.
    const std::string& sceneLoadError() const { return sceneLoadError_; }

    // --- Services -----------------------------------------------------------------------
    const WorldSettings& settings() const { return settings_; }
    AssetDatabase& assets() { return *assets_; }
    Random& random() { return random_; }

    template <typename T>
    T& System() {
        if (T* s = FindSystem<T>())
            return *s;
        auto owned = std::make_unique<T>(*this);
        T& ref = *owned;
        AddSystem(SystemSlot<T>(), std::move(owned));
        return ref;
    }
    // Components look services up every frame, so a lookup is an index, not a hash of the
    // type's name.
    template <typename T>
    T* FindSystem() const {
        const size_t slot = SystemSlot<T>();
        return slot < systemSlots_.size() ? static_cast<T*>(systemSlots_[slot]) : nullptr;
    }

    // --- Routines (used by Component) ----------------------------------------------------
    Coroutine StartRoutine(Component& owner, Routine routine);
    void StopRoutine(Coroutine& handle);
    void StopRoutinesOf(const Component& owner);
    size_t liveRoutineCount() const;

    // --- Internal hooks for GameObject / Component ---------------------------------------
    void ComponentAttached(Component& c);
    void HierarchyActivated(GameObject& obj);
    void HierarchyDeactivated(GameObject& obj);
    void ComponentEnabled(Component& c);
    void ComponentDisabled(Component& c);
    void AdoptRoot(std::unique_ptr<GameObject> obj);
    std::unique_ptr<GameObject> DetachRoot(GameObject& obj);
    /// The objects GameObject::Touched listed since the last call (moved, re-parented, a
    /// new layer, a collider changed), each once, in order; their marks are cleared.
    std::vector<GameObject*> TakeTouchedObjects();
    void ScheduleRoutine(RoutineTask& task, WaitKind kind, float seconds);

    /// The per-frame hooks the world calls on components, each from its own list.
    enum class Hook : uint8_t { FixedUpdate, Update, LateUpdate, OnGUI };
    static constexpr size_t kHookCount = 4;
    /// Called by a component's base hook: its class has no such hook, so neither it nor any
    /// later component of its class is visited for it again.
    void HookMissing(Component& c, Hook hook);
    /// Live components in the world (for the debug panel and soak reports).
    size_t liveComponentCount() const { return liveComponents_; }
    /// Components visited for `hook` each frame: enabled ones on active objects whose class
    /// has the hook (for tests and benches).
    size_t hookListSize(Hook hook) const;

private:
    friend class GameObject;
    struct RoutineEntry;
    /// A small number per system type, the same in every world of the process.
    static size_t NextSystemSlot();
    template <typename T>
    static size_t SystemSlot() {
        static const size_t slot = NextSystemSlot();
        return slot;
    }
    void AddSystem(size_t slot, std::unique_ptr<WorldSystem> system);
    void MergePendingSystems();
    template <typename F>
    void ForEachSystem(F&& f);
    void RunPendingStarts();
    void RegisterSubtree(GameObject& obj);
    /// Takes a fresh detached tree into the world under `parent` (or as a root), with its
    /// callbacks.
    GameObject& Adopt(std::unique_ptr<GameObject> obj, GameObject* parent);
    std::unique_ptr<GameObject> BuildCopy(const Template& t);
    void CallAwakeEnable(Component& c);
    void CompactRoutines();
    void FixedStep();
    void ResumeRoutines(WaitKind kind);
    void Resume(RoutineEntry& e);
    void KillRoutine(RoutineEntry& e);
    void RemoveDestroyed();
    void RemoveObjectNow(GameObject& obj);
    void CollectForRemoval(GameObject& obj, std::vector<GameObject*>& out);
    void CompleteSceneLoad();
    Status ReplaceScene(std::string_view name);
    void RegisterComponent(Component& c);
    void ClearComponentSlot(Component& c);
    void PruneComponentList();
    template <typename F>
    void ForEachComponent(Hook hook, F&& f);

    WorldSettings settings_;
    std::unique_ptr<AssetDatabase> assets_;
    Random random_;

    std::vector<std::unique_ptr<GameObject>> survivors_;
    std::vector<std::unique_ptr<GameObject>> sceneRoots_;
    std::string sceneName_;
    std::string pendingScene_;
    bool sceneLoadPending_ = false;
    std::string sceneLoadError_;

    // One list per per-frame hook, each in creation order; null = removed. A class whose base
    // hook ran is kept out of that hook's list from then on.
    struct HookList {
        std::vector<Component*> items;
        size_t removed = 0;  // null slots in items
        // Enabled since the last walk, merged in by registration order before the next one;
        // null = left again or removed.
        std::vector<Component*> joining;
    };
    void JoinHooks(Component& c);
    void LeaveHooks(Component& c);
    void MergeJoining(size_t hook);
    uint64_t nextComponentOrder_ = 1;
    HookList hookLists_[kHookCount];
    std::unordered_map<std::type_index, uint8_t> missingHooks_;  // bit per Hook
    size_t liveComponents_ = 0;
    std::vector<GameObject*> touchedObjects_;
    std::vector<Ref<Component>> pendingStart_;
    std::vector<std::pair<double, Ref<GameObject>>> delayedDestroy_;
    std::vector<Ref<GameObject>> destroyQueue_;
    std::vector<Ref<Component>> componentDestroyQueue_;
    uint64_t phaseSeq_ = 1;

    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    uint64_t nextRoutineId_ = 1;
    int resumeDepth_ = 0;

    std::vector<std::unique_ptr<WorldSystem>> systems_;
    std::vector<std::unique_ptr<WorldSystem>> pendingSystems_;
    int systemWalkDepth_ = 0;
    std::vector<WorldSystem*> systemSlots_;  // by SystemSlot<T>(); null: not made yet

    double time_ = 0;
    double fixedTime_ = 0;
    double accumulator_ = 0;
    float deltaTime_ = 0;
    uint64_t frame_ = 0;
    uint64_t fixedSteps_ = 0;
    bool inFixedStep_ = false;
    bool inUpdatePhase_ = false;
};

}  // namespace tw
