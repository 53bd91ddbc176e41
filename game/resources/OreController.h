// Ore node: a tree or rock that yields its material per accepted tool hit, steps its look
// through a row of models as it empties, stops blocking the way when down to its last unit,
// and regrows one unit at a time when left alone.
#pragma once

#include <cstdint>
#include <vector>

#include "game/state/RawMaterial.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/feedback/FeedbackPlayer.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/Tween.h"

namespace tw {

class OreController : public Component {
public:
    /// The worker's tools; shared by the whole game (chests, the worker's hand, graves).
    enum class ToolType : int32_t { Axe = 0, Hammer = 1, Pickaxe = 2, Shovel = 3, None = 4 };

    // --- Level data ---------------------------------------------------------------------
    /// Units held when full.
    int32_t capacity = 8;
    /// Units taken by one accepted hit; also the number shown on the marker.
    int32_t orePerHit = 1;
    /// Idle seconds after the last accepted hit before the first unit regrows.
    int32_t regenerateTimeStep = 3;
    /// Hit effect spawned (as a child) at every accepted hit; may be none.
    const Template* effects = nullptr;
    /// Played at every accepted hit when assigned.
    Ref<FeedbackPlayer> hitFeedbacks;
    /// Floating marker template (carries a OnePointController); it credits the ledger.
    const Template* onePointPref = nullptr;
    /// The material this node yields.
    const RawMaterial* rawMaterial = nullptr;
    /// The node's looks: index 0 full, the last nearly empty. Empty, or at least two and at
    /// most `capacity`, with `capacity` a whole multiple of their number.
    std::vector<Ref<GameObject>> modelStates;
    /// World-space offset from the node's position where effects and markers appear.
    Vec3 EffectSpawnPoint{0};
    /// The tool that mines this node.
    ToolType toolType = ToolType::Axe;

    // --- Run time -----------------------------------------------------------------------
    /// Units held now, 1..capacity; 1 is the depleted state (the last unit is never mined).
    int32_t currentCapacity = 8;
    /// Game-clock seconds of the last hit attempt, accepted or refused.
    float lastMineTime = 0;
    /// False from a depletion until the node is full again (set back by the grow-up punch).
    bool canMine = true;
    /// Set while a hit is being processed (a hit raises events and starts sequences).
    bool mining = false;
    /// The entry of `modelStates` now shown.
    Ref<GameObject> activeModel;
    /// The first non-trigger collider on the node's own object; off from a depletion until
    /// the next regrown unit.
    Ref<Collider> obstacleCollider;
    /// Raised at every depletion (scene bindings; the group adds a code listener).
    Event OnOutOfMaterial;
    /// Regrowth clock, seconds; reset by every accepted hit.
    float hitTimer = 0;

    /// One tool hit. Refused (only `lastMineTime` changes) when the node holds 1, when the
    /// hit would take it below 1, or while a hit is in progress; `canMine` is not consulted.
    void MineOneMaterial();

    int32_t _currentCapacity() const { return currentCapacity; }
    /// What the worker offers a hit to: more than 1 unit held, more than 0.5 s since the
    /// last attempt, and `canMine` set.
    bool _canMine() const;

    static void Reflect(TypeBuilder<OreController>& t);

protected:
    void Awake() override;
    /// Regrowth, every frame whether or not the level is playing.
    void Update() override;
    /// Markers whose sequence dies with the node's deactivation never credit; they are
    /// removed rather than left frozen under the node.
    void OnDisable() override;

private:
    /// Shows the model for the current count and shakes it; with `growUp` a model switch
    /// also punches the node, and the punch's end gives `canMine` back if the node is full.
    void SetModelAndCapacity(bool growUp);
    int ActiveModelIndex() const;
    /// Number of units per model; at least 1 even for level data with too many models.
    int32_t ModelStep() const;
    /// Level-data problems that break the node's rules, one message each on stderr.
    void CheckLevelData() const;

    // Shakes and punches start from the rest pose, so a tween begun while the previous one
    // still swings (regrowth steps come every 0.21 s, shakes last 0.3 s) cannot leave the
    // model tilted or scaled once both end.
    struct RestPose {
        Vec3 scale{1};
        Quat rotation = Identity();
    };
    std::vector<RestPose> modelRest_;
    Vec3 restScale_{1};
    Tween punch_;
    Tween shakeScale_;
    Tween shakeRotation_;
    Ref<GameObject> shaken_;
    bool effectsRotationKnown_ = false;
    Quat effectsRotation_ = Identity();
};

}  // namespace tw

TW_ENUM_NAMES(tw::OreController::ToolType, {"Axe", tw::OreController::ToolType::Axe},
              {"Hammer", tw::OreController::ToolType::Hammer},
              {"Pickaxe", tw::OreController::ToolType::Pickaxe},
              {"Shovel", tw::OreController::ToolType::Shovel},
              {"None", tw::OreController::ToolType::None})
