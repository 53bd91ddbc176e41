// The worker: steered by a virtual joystick (the finger's press point is its origin), pushed
// by a force on physics steps, carrying products as a stack on its back and delivering them to
// graves, and choosing its own work every frame (mining, digging, climbing) with the tool
// the work needs. One live instance, reached through `instance` or the level controller;
// it survives scene changes and a later duplicate removes itself.
//
// Screen positions are pixels from the bottom-left; distances are world units; times are
// seconds of game time.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "game/graves/GraveController.h"
#include "game/player/LayerMask.h"
#include "game/player/PlayerTool.h"
#include "game/resources/MaterialController.h"
#include "game/resources/OreController.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorIKListener.h"
#include "platform/core/Component.h"
#include "platform/physics/RaycastHit.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Sprite.h"

namespace tw {

class PlayerController : public Component, public AnimatorIKListener {
public:
    using ToolType = OreController::ToolType;

    /// The live worker; empty until one is created, and again once it is removed.
    static inline Ref<PlayerController> instance;

    // --- Movement (level data unless noted) ------------------------------------------------
    /// Force scale of the push.
    float speed = 10;
    /// Upper bound of `moveSpeed`; set to 10 at the first frame.
    int32_t maxSpeed = 10;
    /// Joystick strength now, 0..maxSpeed (run time).
    float moveSpeed = 0;
    /// True: the joystick is drawn and its origin stays where the finger went down. False:
    /// nothing is drawn and the origin trails the finger.
    bool fixedJoystick = false;
    /// Base and knob pictures of the drawn joystick.
    const Texture* joystickBig = nullptr;
    const Texture* joystickSmall = nullptr;
    /// Pixels: screen height / 10 and / 20 (integer divisions), set at creation.
    float jostickBigSize = 0;
    float jostickSmallSize = 0;
    /// Joystick origin in screen pixels; zero means no origin (run time).
    Vec3 firstInputPos{0};
    /// The finger in screen pixels (run time).
    Vec3 presentInputPos{0};
    /// Last facing from the joystick: screen x maps to world x, screen y to world z.
    Vec3 direction{0};
    /// The finger is down and steering (run time).
    bool pressed = false;
    /// The worker's own gate (PausePlayer / ResumePlayer).
    bool playing = true;

    // --- Carried stack and guidance targets ----------------------------------------------
    /// Carried items, bottom first (run time; kept for the next game, see CarriedStack).
    std::vector<Ref<MaterialController>> stackedObjects;
    /// The stack takes items while it holds at most this many: it holds up to one more.
    int32_t maxStackSize = 15;
    /// Parent of the carried items, a child of the worker.
    Ref<GameObject> stackArea;
    /// Hand targets: the children "RightHandle" and "LeftHandle" of `stackArea`.
    Ref<GameObject> rightHandle;
    Ref<GameObject> leftHandle;
    /// Hand rotations relative to the stack area, Euler degrees.
    Vec3 rightHandRotation{0};
    Vec3 leftHandRotation{0};
    /// Places the guidance wants the worker to go to; the first is the current one.
    std::vector<Ref<GameObject>> waitingMissions;
    /// The arrow on the worker that points at the current target.
    Ref<GameObject> arrowObject;

    // --- Work ------------------------------------------------------------------------------
    bool mining = false;
    bool digging = false;
    /// Set by the climb; the motion then turns the worker without pushing it.
    bool climbing = false;
    /// Value of the animation float "digSpeed" while digging.
    float digSpeed = 5;
    /// Seconds before digging starts; -1 while no grave is underfoot (run time).
    float digWaitTimer = -1;
    /// The grave being dug (run time).
    Ref<GraveController> selectedGrave;
    /// The four tool models in the worker's hand; each may carry a trail.
    Ref<GameObject> axeTool;
    Ref<GameObject> hammerTool;
    Ref<GameObject> pickaxeTool;
    Ref<GameObject> shovelTool;
    /// Every PlayerTool among the worker's descendants, found at creation.
    std::vector<Ref<PlayerTool>> playerTools;
    /// The soil clod thrown per shovel stroke.
    const Template* soilInstance = nullptr;
    /// Where clods appear (a child of the worker near the shovel); the worker's own position
    /// when not set.
    Ref<GameObject> soilSpawnPoint;
    /// Layers the worker climbs.
    LayerMask climbLayer;

    // --- Operations --------------------------------------------------------------------------
    void PausePlayer() { playing = false; }
    void ResumePlayer() { playing = true; }

    /// Takes `item` onto the stack with a jump, unless the stack already holds more than
    /// `maxStackSize` items. Returns whether it was taken; a refused item is left alone.
    bool StackMaterial(MaterialController* item);
    /// Snaps every carried item to its rest place: each sits on the one below it by its own
    /// height, the bottom one at the stack area's origin.
    void SetStackedList();
    /// Shows or hides the stack area.
    void ToggleStack(bool show);
    /// Appends `target` (with `addtoend`) or puts it first.
    void AddWaitingMission(GameObject* target, bool addtoend);
    /// Removes the first entry that is `target`, if any.
    void RemoveWaitingMission(GameObject* target);
    /// Delivers the tombstone `stone` to `grave` (the grave's tombstone sequence follows).
    void DropStone(GraveController& grave, MaterialController& stone);
    /// Delivers the coffin `coffin` to `grave` (the grave's coffin sequence follows).
    void DropCoffin(GraveController& grave, MaterialController& coffin);
    /// Waits `delay` seconds, then plays the level's item-drop feedback.
    Routine FeedbackLatency(float delay);

    /// Puts `tool` in hand (cancelling a pending release) and returns its model, or null for
    /// a tool outside the four.
    GameObject* TakeTool(ToolType tool);
    /// Shows `tool` with a pop and its trail on (a chest handing it out).
    void ShowTool(ToolType tool);
    /// Starts putting the tool away, unless that is pending already.
    void ReleaseTool();
    /// True while a release sequence is pending.
    bool releasePending() const { return static_cast<bool>(releaseCoroutine); }

    /// Animation events of the swing: open and close the hit window of every tool.
    void HitStart();
    void HitEnd();
    /// Animation event of the shovel stroke: throws a clod and hits the selected grave.
    void Digging();

    /// Whether the game record says the worker owns `tool`.
    bool OwnsTool(ToolType tool) const;
    /// Both gates: the level's and the worker's own.
    bool GatesOpen() const;

    static void Reflect(TypeBuilder<PlayerController>& t);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    /// Saves the carried stack when it changed this frame.
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnGUI() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnAnimatorIK(int layerIndex) override;

private:
    void ReadInput();
    void ChooseWork();
    std::vector<RaycastHit> MiningCast() const;
    /// The finger is steering him at more than the dead zone's strength.
    bool Steering() const;
    /// Walking on along his facing, the worker would run into `node`'s solid part within
    /// mining reach. A node without a solid collider counts as in his path.
    bool InPath(const GameObject& node) const;
    std::vector<RaycastHit> GraveCast(float forwardOffset) const;
    void MiningStart(const std::vector<RaycastHit>& hits);
    void MiningStop(const std::vector<RaycastHit>& hits);
    void DiggingStart(const std::vector<RaycastHit>& hits);
    void DiggingStop(const std::vector<RaycastHit>& hits);
    void ClimbTest();
    Routine Climb();
    /// Brings the worker down from the top of a climb onto what is under it in `duration`.
    void Land(float duration);
    /// Drives the height of a landing under way, one frame's worth.
    void UpdateLanding();
    /// The first solid thing under the worker's capsule centre.
    std::optional<RaycastHit> GroundBelow() const;
    void DeliveryCheck();
    /// Puts back on the stack what it carried when the last game ended (see CarriedStack),
    /// as far as the ledger counts it. Once, at the first frame.
    void RestoreStack();
    void UpdateWaitingMissions();
    Routine Release();
    void DropItem(MaterialController& item, Vec3 euler, Vec3 target);
    MaterialController* TopmostOf(MaterialType type) const;
    GameObject* ToolModel(ToolType tool) const;
    void SetUpperBody(bool running);
    void HideArrow();
    void SetHitting(bool value);
    Vec3 CapsuleCentre() const;
    /// Something solid is right under the worker's feet.
    bool IsGrounded() const;
    /// Every layer but the worker's own, for looking at the world around it.
    uint32_t OtherLayers() const;

    bool stackRestored_ = false;
    std::vector<MaterialType> stackKinds_;
    Ref<Rigidbody> body_;
    Ref<Animator> animator_;
    /// The pending tool release.
    Coroutine releaseCoroutine;
    /// The landing after a climb: the height it starts from, seconds into it, its length
    /// (0 while none is under way).
    float landingFrom_ = 0;
    float landingTime_ = 0;
    float landingDuration_ = 0;
};

}  // namespace tw
