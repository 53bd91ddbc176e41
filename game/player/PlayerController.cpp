/*
 * Drives the worker: a press turns and pushes his body, and what lies ahead of him or underfoot
 * decides whether he mines, digs, climbs or delivers. Update finishes a landing, reads input,
 * chooses work and points the arrow; FixedUpdate applies the steering, and LateUpdate records the
 * carried stack. The mining, digging and climbing flags are shared by nearly all of this: while
 * one of the first two is set, the next cast just decides whether that work goes on. The saved
 * stack has to be rebuilt before recording begins, or an empty pile would replace it.
 */
#include "game/player/PlayerController.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/player/CarriedStack.h"
#include "game/player/ToolCard.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/gfx/TrailRenderer.h"
#include "platform/input/Input.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/tween/TweenFactory.h"
#include "platform/ui/Gui.h"
#include "platform/ui/SpriteRenderer.h"

namespace tw {

namespace {
constexpr float kDeadZone = 1.0f;  // moveSpeed at or below this turns and pushes nothing
// The knob travels up to 90 pixels from the origin on a 1920-pixel-high screen, where the
// ring's radius is 96; smaller screens shrink the ring, and the knob's travel with it.
constexpr float kKnobRadius = 90.0f;
constexpr float kKnobRadiusPerRingSide = kKnobRadius / 192.0f;
constexpr float kPushScale = 20000.0f;
constexpr float kArrowRange = 8.0f;

// Mining looks ahead with a fat sphere; graves are looked for underfoot with a thin one.
constexpr float kMineRadius = 2.0f;
// Serves twice: as the length of the mining sweep, and in InPath as the farthest point along his
// path that still counts.
constexpr float kMineReach = 3.0f;
// How far off his path a node's solid part may stand and still be walked into.
constexpr float kPathLeeway = 0.2f;
constexpr float kGraveRadius = 0.2f;
constexpr float kGraveDrop = 0.5f;
constexpr float kGraveReach = 1.0f;
// Seconds from finding a grave underfoot to the start of digging, so that walking across one does
// not bring out the shovel at once.
constexpr float kDigWait = 0.75f;
// Marks digWaitTimer as not counting. ChooseWork tests for it by equality, because a finished
// countdown also lies at or below zero.
constexpr float kNoGrave = -1.0f;

constexpr float kReleaseDelay = 1.0f;
// How far below the top of a climb the worker looks for somewhere to land.
constexpr float kLandingSearch = 20.0f;

GameObject* FirstSpriteObject(GameObject& root) {
    // Inactive children are searched too: OnTriggerExit has to find the marker that MiningStart
    // switched off.
    SpriteRenderer* s = root.GetComponentInChildren<SpriteRenderer>(true);
    return s ? &s->gameObject() : nullptr;
}

// A ring side of 192 gives a reach of 90 and a side of 128 gives 60; a side of 256 would give 120
// and is held at 90.
float KnobReach(float ringSide) {
    return std::min(kKnobRadius, ringSide * kKnobRadiusPerRingSide);
}

bool IsGrave(const GameObject& obj) {
    return obj.layer == NameToLayer("Grave");
}
}  // namespace

void PlayerController::Reflect(TypeBuilder<PlayerController>& t) {
    t.Field("speed", &PlayerController::speed);
    t.Field("maxSpeed", &PlayerController::maxSpeed);
    t.Field("fixedJoystick", &PlayerController::fixedJoystick);
    t.Field("joystickBig", &PlayerController::joystickBig);
    t.Field("joystickSmall", &PlayerController::joystickSmall);
    t.Field("playing", &PlayerController::playing);
    t.Field("maxStackSize", &PlayerController::maxStackSize);
    t.Field("stackArea", &PlayerController::stackArea);
    t.Field("rightHandRotation", &PlayerController::rightHandRotation);
    t.Field("leftHandRotation", &PlayerController::leftHandRotation);
    t.Field("arrowObject", &PlayerController::arrowObject);
    t.Field("digSpeed", &PlayerController::digSpeed);
    t.Field("axeTool", &PlayerController::axeTool);
    t.Field("hammerTool", &PlayerController::hammerTool);
    t.Field("pickaxeTool", &PlayerController::pickaxeTool);
    t.Field("shovelTool", &PlayerController::shovelTool);
    t.Field("soilInstance", &PlayerController::soilInstance);
    t.Field("soilSpawnPoint", &PlayerController::soilSpawnPoint);
    t.Field("climbLayer", &PlayerController::climbLayer);
    t.Method("PausePlayer", &PlayerController::PausePlayer);
    t.Method("ResumePlayer", &PlayerController::ResumePlayer);
    t.Method("SetStackedList", &PlayerController::SetStackedList);
    t.Method("HitStart", &PlayerController::HitStart);
    t.Method("HitEnd", &PlayerController::HitEnd);
    t.Method("Digging", &PlayerController::Digging);
}
TW_REGISTER_COMPONENT(PlayerController)

// --- Creation ----------------------------------------------------------------------------

void PlayerController::Awake() {
    // A screen 1920 pixels high gives a ring side of 192 and a knob side of 96. Both are full
    // sides, not radii, so drawing code halves them to centre the textures.
    jostickBigSize = static_cast<float>(world().screenHeight / 10);
    jostickSmallSize = static_cast<float>(world().screenHeight / 20);
    body_ = Ref<Rigidbody>(GetComponent<Rigidbody>());
    animator_ = Ref<Animator>(GetComponent<Animator>());
    playerTools.clear();
    // Gathered once, hidden models included, because SetHitting later passes its flag to this list
    // without searching again.
    for (PlayerTool* tool : gameObject().GetComponentsInChildren<PlayerTool>(true))
        playerTools.emplace_back(tool);
    if (stackArea) {
        rightHandle = Ref<GameObject>(stackArea->Find("RightHandle"));
        leftHandle = Ref<GameObject>(stackArea->Find("LeftHandle"));
    }
    if (animator_) {
        animator_->Play("run");
        animator_->SetFloat("speed", 0);
    }
    stackedObjects.clear();
    // A second worker removes itself and leaves the first in charge. Until it is gone, the
    // comparisons with `instance` in RestoreStack and LateUpdate keep its empty pile out of the
    // saved stack.
    if (instance && instance.get() != this) {
        world().Destroy(&gameObject());
        return;
    }
    world().DontDestroyOnLoad(gameObject());
    instance = Ref<PlayerController>(this);
}

void PlayerController::OnDestroy() {
    // A duplicate being destroyed must not unregister the worker that is still in use.
    if (instance.get() == this)
        instance.reset();
}

void PlayerController::Start() {
    // Replaces the value from level data. With this cap, FixedUpdate reaches full speed at a drag
    // of 100 pixels.
    maxSpeed = 10;
    // Restored items are created under stackArea without a place of their own; the layout pass
    // that follows piles them up.
    RestoreStack();
    SetStackedList();
}

void PlayerController::LateUpdate() {
    // Every change of the stack this frame (a pick-up, a delivery) is saved in this frame,
    // together with the ledger change that came with it.
    if (!stackRestored_ || instance.get() != this)
        return;
    stackKinds_.clear();  // reused: no allocation once the stack has been at its tallest
    // The list runs bottom first, the order the file uses. References that have gone empty and
    // items without a material have no kind to save and are left out.
    for (const Ref<MaterialController>& m : stackedObjects)
        if (m && m->material)
            stackKinds_.push_back(m->material->type);
    world().System<CarriedStack>().Record(stackKinds_);
}

void PlayerController::RestoreStack() {
    if (stackRestored_ || instance.get() != this)
        return;
    // Set before the checks that can return early: the rebuild is tried once, and from here on
    // LateUpdate may record.
    stackRestored_ = true;
    GameDataController* gdc = GameDataController::Instance.get();
    if (!gdc || !stackArea)
        return;
    // Only what the ledger covers comes back: a stack saved a moment before the ledger that
    // would credit it must not make an item out of nothing.
    std::map<MaterialType, int32_t> back;
    // Kept apart from the saved list because Items() returns a reference to the list that Record
    // updates; recording inside the loop could change it while it is being walked.
    std::vector<MaterialType> restored;
    for (MaterialType kind : world().System<CarriedStack>().Items()) {
        // With one coffin in the ledger and two in the file, the first passes because 1 is above
        // 0, and the second is skipped because 1 is not above 1.
        if (gdc->GameData.GetMaterialCount(kind) <= back[kind])
            continue;
        const RawMaterial* material = nullptr;
        // There is no early exit, so if two materials share a kind the later one supplies the
        // prefab.
        for (const RawMaterial* m : gdc->materials)
            if (m && m->type == kind)
                material = m;
        if (!material || !material->spawnPrefab)
            continue;
        GameObject& obj = world().Instantiate(*material->spawnPrefab, stackArea.get());
        auto* item = obj.GetComponent<MaterialController>();
        if (!item) {
            // Without a MaterialController the object cannot join the stack, so the instance is
            // removed and its kind is not counted as restored.
            world().Destroy(&obj);
            continue;
        }
        stackedObjects.emplace_back(item);
        back[kind] += 1;
        restored.push_back(kind);
    }
    // Records what really came back, so kinds skipped above leave the saved stack as well.
    world().System<CarriedStack>().Record(restored);
}

void PlayerController::OnDisable() {
    // Deactivation ends the pending release with every other routine; disabling only this
    // component would not, and a release nobody can cancel could hide a tool taken later.
    if (releaseCoroutine)
        StopCoroutine(releaseCoroutine);
    // ReleaseTool starts a routine only while this handle is empty; a stale one would keep tools
    // from being put away again.
    releaseCoroutine = {};
}

// The worker's own pause and the level's both have to allow play; with no level present the gates
// are shut.
bool PlayerController::GatesOpen() const {
    return playing && LevelController::instance && LevelController::instance->playing;
}

bool PlayerController::OwnsTool(ToolType tool) const {
    // Missing game data counts as owning nothing, and ToolType::None is not owned either, so
    // callers refuse the work in both cases.
    if (!GameDataController::Instance)
        return false;
    const Models::GameData& data = GameDataController::Instance->GameData;
    switch (tool) {
        case ToolType::Axe:
            return data.AxeUnlocked;
        case ToolType::Hammer:
            return data.HammerUnlocked;
        case ToolType::Pickaxe:
            return data.PickaxeUnlocked;
        case ToolType::Shovel:
            return data.ShovelUnlocked;
        case ToolType::None:
            break;
    }
    return false;
}

// --- Input and motion ----------------------------------------------------------------------

void PlayerController::Update() {
    // Comes first so that the ground test and the work casts below start from the height the
    // landing has just set.
    UpdateLanding();
    ReadInput();
    ChooseWork();
    UpdateWaitingMissions();
}

void PlayerController::SetUpperBody(bool running) {
    if (!animator_)
        return;
    // The two layers get opposite weights, so one shapes the upper body at a time. A negative
    // index means the animator has no such layer, and its weight is left alone.
    const int run = animator_->GetLayerIndex("UpperBodyRunning");
    const int idle = animator_->GetLayerIndex("UpperBodyIdle");
    if (run >= 0)
        animator_->SetLayerWeight(run, running ? 1.0f : 0.0f);
    if (idle >= 0)
        animator_->SetLayerWeight(idle, running ? 0.0f : 1.0f);
}

void PlayerController::ReadInput() {
    const Input& input = world().System<Input>();
    const bool open = GatesOpen();
    if (input.GetMouseButtonDown(0) && open) {
        pressed = true;
        SetUpperBody(true);
        firstInputPos = input.mousePosition();
        // The physics steps of this frame ran before the press was seen: without this the
        // knob would be drawn towards the screen corner until the next step.
        presentInputPos = firstInputPos;
    }
    // Only from the ground: each press in the air would add to the last, and a few quick
    // presses carry the worker over the walls that bound the island.
    if (input.GetKeyDown(Key::Space) && body_ && IsGrounded())
        body_->AddForce(kUp * (1000.0f * world().deltaTime()), ForceMode::VelocityChange);
    // A zero origin is how OnGUI knows there is no joystick to draw, so shutting the gates in
    // mid-press takes the ring off the screen.
    if (!open && firstInputPos != Vec3(0))
        firstInputPos = Vec3(0);
    // Not tied to the gates: a finger lifted during a pause must still end the press, or steering
    // would go on by itself after the pause.
    if (input.GetMouseButtonUp(0)) {
        pressed = false;
        if (animator_)
            animator_->SetFloat("speed", 0);
        SetUpperBody(false);
        firstInputPos = Vec3(0);
        presentInputPos = Vec3(0);
    }
}

void PlayerController::FixedUpdate() {
    if (!pressed || !GatesOpen())
        return;
    presentInputPos = world().System<Input>().mousePosition();
    // Runs from the finger back to the origin, the reverse of the drag.
    const Vec3 offset = firstInputPos - presentInputPos;
    const Vec3 d = Normalized(offset);
    // Screen x and y become world x and z. Dragging right gives a direction of (-1, 0, 0), and the
    // half turn below then faces him along +x.
    direction = Vec3(d.x, 0, d.y);
    const float distance = glm::length(offset);
    // With the floating joystick the origin trails the finger by at most one ring side: at a side
    // of 192 and a distance of 250 it moves 58 pixels closer. The speed below still uses the
    // distance measured before the move.
    if (!fixedJoystick && distance > jostickBigSize)
        firstInputPos = MoveTowards(firstInputPos, presentInputPos, distance - jostickBigSize);
    // A drag of 45 pixels gives 4.5. One of 10 pixels gives exactly 1, which the dead zone still
    // treats as standing.
    moveSpeed = std::clamp(distance / 10.0f, 0.0f, static_cast<float>(maxSpeed));
    if (moveSpeed > kDeadZone) {
        // `direction` points from the finger to the origin; the worker faces the other way.
        const Quat facing = LookRotation(direction, kUp) * Euler(0, 180, 0);
        if (body_)
            body_->MoveRotation(facing);
        // While climbing he can turn but is not pushed, since a push would work against the tween
        // that lifts him.
        if (climbing)
            return;
        if (body_)
            body_->AddForce(
                transform().forward() * (world().deltaTime() * speed * moveSpeed * kPushScale),
                ForceMode::Force);
        if (animator_)
            animator_->SetFloat("speed", moveSpeed / 10.0f);
    } else if (!climbing && animator_) {
        animator_->SetFloat("speed", 0);
    }
}

void PlayerController::OnGUI() {
    // The joystick is drawn in its fixed form only; the floating one steers without showing
    // anything.
    if (!fixedJoystick || firstInputPos == Vec3(0))
        return;
    const float screenHeight = static_cast<float>(world().screenHeight);
    const float big = jostickBigSize;
    // The pointer's y grows upwards and the drawing's y downwards, hence the subtraction. With a
    // height of 1920, an origin at y 300 and a side of 192, the top edge is 1920 - 300 - 96 =
    // 1524.
    Gui::DrawTexture(
        Rect{firstInputPos.x - big / 2, screenHeight - firstInputPos.y - big / 2, big, big},
        joystickBig);
    const Vec3 offset = presentInputPos - firstInputPos;
    const float reach = KnobReach(big);
    // The shortened position is written back to presentInputPos, but FixedUpdate reads the pointer
    // afresh before it steers, so a long drag keeps its full speed.
    if (glm::length(offset) > reach)
        presentInputPos = firstInputPos + Normalized(offset) * reach;
    const float small = jostickSmallSize;
    Gui::DrawTexture(Rect{presentInputPos.x - small / 2,
                          screenHeight - presentInputPos.y - small / 2, small, small},
                     joystickSmall);
}

// --- Carried stack -------------------------------------------------------------------------

bool PlayerController::StackMaterial(MaterialController* item) {
    if (!item || !stackArea)
        return false;
    if (static_cast<int32_t>(stackedObjects.size()) > maxStackSize)
        return false;
    GameObject& obj = item->gameObject();
    obj.SetParent(stackArea.get(), true);
    // Joins the list before the target is worked out, so its own height is part of the sum.
    stackedObjects.emplace_back(item);
    // The jump aims only near the final place; SetStackedList sets the exact one when the turn
    // ends. For a third item, all 0.5 high, the jump aims at 1.5 and the layout then settles it at
    // 1.0.
    Vec3 target = kUp * (1.0f / 1.5f);
    if (stackedObjects.size() > 1) {
        float height = 0;
        for (const auto& m : stackedObjects)
            if (m && m->material)
                height += m->material->height;
        target = kUp * height;
    }
    tween::LocalJump(obj, target, 1, 1, 0.3f);
    tween::PunchScale(obj, Vec3(0.2f), 0.3f, 10, 1);
    // The tween can outlive the worker, so the callback holds a Ref and tests it instead of using
    // a bare `this`.
    Ref<PlayerController> self(this);
    tween::LocalRotate(obj, Vec3(0), 0.3f).OnComplete([self] {
        if (!self)
            return;
        self->SetStackedList();
        if (LevelController::instance)
            LevelController::instance->PlayFeedbacks(
                LevelController::instance->accessoryPickFeedbacks.get());
    });
    return true;
}

void PlayerController::SetStackedList() {
    // Empty references go first, because the loop below dereferences each entry without a test.
    std::erase_if(stackedObjects, [](const Ref<MaterialController>& m) { return !m; });
    Vec3 at(0);
    for (size_t i = 0; i < stackedObjects.size(); ++i) {
        MaterialController& m = *stackedObjects[i];
        // The lowest item sits at zero and each later one rises by its own height: heights of 0.4,
        // 0.5 and 0.3 give places at 0, 0.5 and 0.8.
        if (i > 0 && m.material)
            at += kUp * m.material->height;
        m.transform().SetLocalPosition(at);
        m.transform().SetLocalRotation(Identity());
    }
}

// Changes only what is seen. The list keeps its items while the pile is hidden, so LateUpdate goes
// on recording them.
void PlayerController::ToggleStack(bool show) {
    if (stackArea)
        stackArea->SetActive(show);
}

void PlayerController::OnAnimatorIK(int /*layerIndex*/) {
    // The hands hold the pile only while it shows; with a tool out or on a climb it is hidden, and
    // the animation keeps the hands.
    if (!animator_ || stackedObjects.empty() || !stackArea || !stackArea->activeInHierarchy())
        return;
    const Quat area = stackArea->rotation();
    struct Hand {
        AvatarIKGoal goal;
        GameObject* handle;
        Vec3 euler;
    };
    const Hand hands[] = {{AvatarIKGoal::RightHand, rightHandle.get(), rightHandRotation},
                          {AvatarIKGoal::LeftHand, leftHandle.get(), leftHandRotation}};
    for (const Hand& h : hands) {
        if (!h.handle)
            continue;
        animator_->SetIKPositionWeight(h.goal, 1);
        animator_->SetIKRotationWeight(h.goal, 1);
        animator_->SetIKPosition(h.goal, h.handle->position());
        // The hand angles are relative to the stack area, so the grip turns with the pile.
        animator_->SetIKRotation(h.goal, area * Euler(h.euler));
    }
}

// The arrow follows the front entry, so adding at the front redirects it at once while adding at
// the end waits its turn. Nothing here rejects a target that is already queued.
void PlayerController::AddWaitingMission(GameObject* target, bool addtoend) {
    if (addtoend)
        waitingMissions.emplace_back(target);
    else
        waitingMissions.insert(waitingMissions.begin(), Ref<GameObject>(target));
}

// Takes out the first match only; a target queued twice stays once. An unknown target changes
// nothing.
void PlayerController::RemoveWaitingMission(GameObject* target) {
    auto it = std::find_if(waitingMissions.begin(), waitingMissions.end(),
                           [&](const Ref<GameObject>& r) { return r.get() == target; });
    if (it != waitingMissions.end())
        waitingMissions.erase(it);
}

void PlayerController::HideArrow() {
    if (arrowObject)
        arrowObject->SetActive(false);
}

void PlayerController::UpdateWaitingMissions() {
    if (!arrowObject)
        return;
    if (waitingMissions.empty()) {
        if (arrowObject->activeSelf())
            arrowObject->SetActive(false);
        return;
    }
    arrowObject->SetActive(true);
    GameObject* target = waitingMissions.front().get();
    // The target has been destroyed. Its entry is dropped and the arrow stays hidden this frame;
    // the next entry gets its turn on the next one.
    if (!target) {
        waitingMissions.erase(waitingMissions.begin());
        arrowObject->SetActive(false);
        return;
    }
    const Vec3 here = transform().position();
    const Vec3 there = target->position();
    // Height is left out, so a target on a ledge counts by its ground distance: 6 along x and 8
    // along z make 10, which is beyond the range of 8 and shows the arrow.
    const float flat = glm::length(Vec2(there.x - here.x, there.z - here.z));
    // Looking at a point of the arrow's own height keeps the arrow level. Near the target, or
    // during work or a climb, it is hidden again after being switched on above.
    if (flat > kArrowRange && !mining && !digging && !climbing)
        arrowObject->LookAt(Vec3(there.x, arrowObject->position().y, there.z));
    else
        arrowObject->SetActive(false);
}

MaterialController* PlayerController::TopmostOf(MaterialType type) const {
    // Walks from the top down so that the highest item of the kind leaves first. The result is
    // null when none is carried, which DeliveryCheck relies on.
    for (auto it = stackedObjects.rbegin(); it != stackedObjects.rend(); ++it)
        if (MaterialController* m = it->get(); m && m->material && m->material->type == type)
            return m;
    return nullptr;
}

Vec3 PlayerController::CapsuleCentre() const {
    if (const auto* capsule = GetComponent<CapsuleCollider>())
        return transform().TransformPoint(capsule->center);
    return transform().position();
}

uint32_t PlayerController::OtherLayers() const {
    // Clears the bit of the worker's own layer, so anything else put on that layer is also missed
    // by the ground casts.
    return kAllLayers & ~(1u << static_cast<uint32_t>(gameObject().layer));
}

bool PlayerController::IsGrounded() const {
    // A sphere a little narrower than the capsule, dropped from its centre to just below its
    // bottom: it finds a floor, a wall top or a node's trunk under the feet. The worker's own
    // capsule contains the start, so it is not reported; its tools' volumes are triggers.
    constexpr float kSkin = 0.1f;
    const auto* capsule = GetComponent<CapsuleCollider>();
    const float radius = capsule ? capsule->radius * 0.9f : 0.1f;
    // For a radius of 0.5 and a height of 2 the sphere is 0.45 wide and drops 1 - 0.45 + 0.1 =
    // 0.65, so its lowest point ends 0.1 below the feet. The clamp covers capsules too short for
    // their radius.
    const float drop = capsule ? std::max(capsule->height * 0.5f - radius, 0.0f) + kSkin : kSkin;
    return world()
        .System<Physics>()
        .SphereCast(CapsuleCentre(), radius, -kUp, drop, OtherLayers(), QueryTriggers::Ignore)
        .has_value();
}

// Runs on frames when he neither works nor climbs. It looks for a grave that can take something he
// carries, and each call hands over one item at most.
void PlayerController::DeliveryCheck() {
    if (!stackedObjects.empty()) {
        GameObject& me = transform();
        // The box starts 5 units below the capsule's centre and is swept 5 units forward, so it
        // finds graves sunk in the ground ahead of him.
        auto hits = world().System<Physics>().BoxCastAll(CapsuleCentre() - kUp * 5.0f, Vec3(2),
                                                         me.forward(), Identity(), 5.0f,
                                                         GetMask({"Grave"}));
        for (const RaycastHit& hit : hits) {
            GraveController* grave = hit.gameObject()->GetComponent<GraveController>();
            if (!grave || grave->inGrave)
                continue;
            MaterialController* stone = TopmostOf(MaterialType::TombStone);
            MaterialController* coffin = TopmostOf(MaterialType::Coffin);
            // The stone comes after the coffin: the grave has to be at coffinCompleted with
            // nothing left to dig, its IncompleteGrave showing and no coffin progress under way.
            if (grave->graveState() == GraveState::coffinCompleted && !grave->_canDiggable() &&
                stone && grave->IncompleteGrave && grave->IncompleteGrave->activeSelf() &&
                !grave->coffinProgress) {
                DropStone(*grave, *stone);
                break;
            }
            // A coffin needs a grave that is fully dug and still empty; graves already marked
            // inGrave were skipped above.
            if (grave->graveState() == GraveState::digged && !grave->_canDiggable() && coffin) {
                DropCoffin(*grave, *coffin);
                break;
            }
        }
    }
    // With no work in hand the progress display opened by DiggingStart is closed again, whether or
    // not anything was delivered.
    if (LevelController::instance && LevelController::instance->UIController)
        LevelController::instance->UIController->ToggleWorkUI(false);
}

void PlayerController::DropItem(MaterialController& item, Vec3 euler, Vec3 target) {
    GameObject& obj = item.gameObject();
    // Detached first, so the item flies to the grave without following the worker's steps.
    obj.SetParent(nullptr, true);
    tween::Rotate(obj, euler, 0.3f, RotateMode::Fast);
    tween::Jump(obj, target, 10, 1, 0.6f).SetEase(Ease::InQuad);
    // Delayed by the jump's 0.6 seconds, so the item wobbles as it lands.
    tween::PunchScale(obj, Vec3(0.2f), 0.2f, 1, 1).SetDelay(0.6f);
    // Has to leave the list before the layout pass, which would otherwise set it back onto the
    // pile in the middle of its jump.
    std::erase_if(stackedObjects, [&](const Ref<MaterialController>& m) { return m == &item; });
    SetStackedList();
    if (!item.material || !GameDataController::Instance)
        return;
    Models::GameData& data = GameDataController::Instance->GameData;
    const MaterialType type = item.material->type;
    // The ledger counts carried items, so a delivery lowers it by one. The save follows at once,
    // and LateUpdate records the shorter stack in the same frame.
    data.SetMaterial(type, data.GetMaterialCount(type) - 1);
    if (LevelController::instance && LevelController::instance->UIController)
        LevelController::instance->UIController->SetUI(item.material, false);
    GameDataController::Instance->SaveGame();
}

void PlayerController::DropStone(GraveController& grave, MaterialController& stone) {
    // Tested before DropItem, which takes the item off the pile and the ledger; a grave with no
    // place for the stone leaves it carried.
    if (!grave.GraveStone)
        return;
    DropItem(stone, grave.GraveStone->eulerAngles(), grave.GraveStone->position());
    StartCoroutine(FeedbackLatency(1.0f));
    StartCoroutine(grave.DropTombStone(1.5f));
    // The same 1.5 seconds are given to DropTombStone, so the carried stone lies in place after
    // its 0.6-second jump until then.
    world().Destroy(&stone.gameObject(), 1.5f);
}

void PlayerController::DropCoffin(GraveController& grave, MaterialController& coffin) {
    if (!grave.FullGrave)
        return;
    GameObject& full = *grave.FullGrave;
    // The coffin is turned a quarter about the vertical against the FullGrave object and comes to
    // rest one unit below that object's position.
    DropItem(coffin, full.eulerAngles() - Vec3(0, 90, 0), full.position() - kUp);
    StartCoroutine(FeedbackLatency(1.0f));
    StartCoroutine(grave.DropCoffin(1.0f));
}

Routine PlayerController::FeedbackLatency(float delay) {
    co_await WaitForSeconds{delay};
    // Looked up after the wait, since the level that was current when the item fell may be gone by
    // now.
    if (LevelController::instance)
        LevelController::instance->PlayFeedbacks(
            LevelController::instance->itemDropFeedbacks.get());
}

// --- Work ----------------------------------------------------------------------------------

std::vector<RaycastHit> PlayerController::MiningCast() const {
    const GameObject& me = transform();
    // A sphere of radius 2 swept 3 units forward touches nodes up to 5 units ahead and 2 to either
    // side.
    auto hits = world().System<Physics>().SphereCastAll(me.position(), kMineRadius, me.forward(),
                                                        kMineReach, GetMask({"Mine"}));
    // The cast is wide so that a worker standing beside a node works it. While he walks it
    // would also catch every tree he passes a few units off, and he would swing at each;
    // walking, he works only what he walks into.
    if (Steering())
        std::erase_if(hits, [&](const RaycastHit& h) { return !InPath(*h.gameObject()); });
    return hits;
}

bool PlayerController::Steering() const {
    // moveSpeed keeps its last value after the finger lifts, so it means nothing unless `pressed`
    // is tested with it.
    return pressed && GatesOpen() && moveSpeed > kDeadZone;
}

// Tells whether walking straight on would bring him against a solid part of the node within
// kMineReach. Several colliders may belong to one node, and a single one in the way is enough.
bool PlayerController::InPath(const GameObject& node) const {
    const auto* capsule = GetComponent<CapsuleCollider>();
    const float radius = (capsule ? capsule->radius : 0.0f) + kPathLeeway;
    const Vec3 from = transform().position();
    const Vec3 along = transform().forward();
    bool solid = false;
    for (const auto& c : node.components()) {
        const auto* collider = dynamic_cast<const Collider*>(c.get());
        // Triggers and disabled colliders do not stop him, so they cannot make a node count as
        // being in his path.
        if (!collider || collider->isTrigger || !collider->enabled())
            continue;
        solid = true;
        // The flat ray from his feet against the solid box grown by his radius (slab test).
        const Bounds b = collider->bounds();
        // The stretch of path still inside the box; starting at 0 leaves out what is behind him.
        // Facing +z from the origin with a radius of 0.7, a box from 0.5 to 1.5 in x and 2 to 3 in
        // z is entered at 1.3, before the limit of 3, so it is in the way. A box from 1 to 2 in x
        // grows only to 0.3 and misses him.
        float enter = 0, leave = kMineReach;
        bool misses = false;
        // Only x and z are tested, so a node's height does not matter.
        for (int axis : {0, 2}) {
            const float lo = b.min()[axis] - radius, hi = b.max()[axis] + radius;
            // Moving parallel to this pair of sides he is between them the whole way or not at
            // all, and dividing by a value this near zero would be useless.
            if (std::abs(along[axis]) < 1e-6f) {
                misses = misses || from[axis] < lo || from[axis] > hi;
                continue;
            }
            float t0 = (lo - from[axis]) / along[axis], t1 = (hi - from[axis]) / along[axis];
            // Facing towards the negative side, he meets the far edge first, so the two distances
            // change places.
            if (t0 > t1)
                std::swap(t0, t1);
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
        }
        if (!misses && enter <= leave)
            return true;
    }
    // A node with no solid part cannot be walked into, so it keeps the verdict of the wide sweep
    // instead of becoming impossible to work while walking.
    return !solid;
}

std::vector<RaycastHit> PlayerController::GraveCast(float forwardOffset) const {
    const GameObject& me = transform();
    // The sweep starts 0.5 below the worker's position and goes down 1 more, so a grave is found
    // under him and not beside him. The caller's offset shifts it forwards.
    const Vec3 origin = me.position() - kUp * kGraveDrop + me.forward() * forwardOffset;
    return world().System<Physics>().SphereCastAll(origin, kGraveRadius, -me.up(), kGraveReach,
                                                   GetMask({"Grave"}));
}

// Work under way is judged first and new work is sought only when there is none. Nodes go before
// graves: a grave is looked for only if the mining sweep finds nothing.
void PlayerController::ChooseWork() {
    if (mining) {
        const auto hits = MiningCast();
        if (hits.empty()) {
            mining = false;
            ReleaseTool();
        } else {
            MiningStop(hits);
        }
    } else if (digging) {
        // Looks slightly farther ahead than the 0.2 used for starting.
        const auto hits = GraveCast(0.3f);
        if (hits.empty()) {
            digging = false;
            ReleaseTool();
        } else {
            DiggingStop(hits);
        }
    } else {
        const auto hits = MiningCast();
        if (!hits.empty()) {
            MiningStart(hits);
        } else if (const auto graves = GraveCast(0.2f); !graves.empty()) {
            // Not "below 0": a timer that lands exactly on 0 would otherwise never start.
            if (digWaitTimer == kNoGrave)
                digWaitTimer = kDigWait;
            else if (digWaitTimer <= 0)
                DiggingStart(graves);
        } else {
            // Stepping off the grave forgets the wait, so the next grave starts again from the
            // full 0.75 seconds.
            digWaitTimer = kNoGrave;
        }
    }
    // The flags are read again because the branches above may have started or ended work in this
    // same frame.
    if (!mining && !digging) {
        if (!climbing)
            ClimbTest();
        // ClimbTest may just have begun a climb, and nothing is delivered during one.
        if (!mining && !digging && !climbing)
            DeliveryCheck();
    }
    // Counts only while positive. At 0.02 seconds a frame it stops near -0.01 after 38 frames; if
    // it ran on it could meet the -1 of kNoGrave and start the wait again.
    if (digWaitTimer > 0)
        digWaitTimer -= world().deltaTime();
}

void PlayerController::MiningStart(const std::vector<RaycastHit>& hits) {
    // This first value matters only when no node can be worked, and then both branches below end
    // in ReleaseTool.
    ToolType tool = ToolType::Axe;
    bool found = false;
    // The loop does not stop at the first workable node, so with several in reach the last one
    // decides the tool.
    for (const RaycastHit& hit : hits) {
        OreController* ore = hit.gameObject()->GetComponent<OreController>();
        if (!ore)
            continue;
        if (ore->_canMine()) {
            // The marker belongs to the whole group and is found through the node's parent. It
            // stays hidden until OnTriggerExit reports that he has left the group.
            if (GameObject* group = ore->transform().parent())
                if (GameObject* marker = FirstSpriteObject(*group))
                    marker->SetActive(false);
            HideArrow();
            found = true;
            // Only a node that can be worked picks the tool: a spent node beside it must not
            // put the wrong tool in hand and leave the good node unmined.
            tool = ore->toolType;
        }
    }
    if (!OwnsTool(tool)) {
        // Walking into a node that needs a tool not yet owned says which one.
        if (found && ToolCard::instance)
            ToolCard::instance->ShowHint(tool);
        ReleaseTool();
    } else if (found) {
        TakeTool(tool);
        mining = true;
    } else {
        ReleaseTool();
    }
}

// Called on each mining frame, not just at the end: one workable node for the axe among the hits
// returns early and lets the work go on.
void PlayerController::MiningStop(const std::vector<RaycastHit>& hits) {
    for (const RaycastHit& hit : hits) {
        const OreController* ore = hit.gameObject()->GetComponent<OreController>();
        if (ore && ore->_canMine() && ore->toolType == ToolType::Axe)
            return;
    }
    mining = false;
    ReleaseTool();
}

void PlayerController::DiggingStart(const std::vector<RaycastHit>& hits) {
    // Needs a non-empty list, which ChooseWork checks before the call. Only the first hit is
    // considered for starting.
    GraveController* grave = hits.front().gameObject()->GetComponent<GraveController>();
    if (!grave) {
        ReleaseTool();
        return;
    }
    bool found = false;
    if (grave->_canDiggable()) {
        // Remembered for Digging, which runs later at each stroke and has no hits of its own.
        selectedGrave = Ref<GraveController>(grave);
        HideArrow();
        found = true;
    }
    if (LevelController::instance && LevelController::instance->UIController) {
        tw::UIController& hud = *LevelController::instance->UIController;
        hud.ToggleWorkUI(true);
        hud.SetWorkUI(0, grave->currentProgress);
    }
    if (!OwnsTool(grave->toolType) || !found) {
        ReleaseTool();
        return;
    }
    TakeTool(grave->toolType);
    digging = true;
    if (animator_)
        animator_->SetFloat("digSpeed", digSpeed);
}

// As with mining, one grave that can still be dug with the shovel keeps the work going, even if it
// is not the grave digging began on.
void PlayerController::DiggingStop(const std::vector<RaycastHit>& hits) {
    for (const RaycastHit& hit : hits) {
        const GraveController* grave = hit.gameObject()->GetComponent<GraveController>();
        if (grave && grave->_canDiggable() && grave->toolType == ToolType::Shovel)
            return;
    }
    digging = false;
    ReleaseTool();
}

void PlayerController::ClimbTest() {
    const Vec3 origin = CapsuleCentre() - kUp;
    // Cast against all layers, so a nearer object that cannot be climbed hides a climbable wall
    // behind it.
    const auto hit =
        world().System<Physics>().Raycast(origin, transform().forward(), 5.0f, kAllLayers);
    if (!hit || !climbLayer.Contains(hit->gameObject()->layer))
        return;
    // He has to be close and still low: a wall 0.8 away starts a climb at height 0.5 but not at
    // 2.3, which keeps him from climbing on from the top.
    if (glm::length(hit->point - origin) < 1.0f && transform().position().y < 2.0f)
        StartCoroutine(Climb());
}

Routine PlayerController::Climb() {
    // A call during a climb skips the setup, so the rise is not started twice.
    if (!climbing) {
        ToggleStack(false);
        climbing = true;
        if (animator_) {
            animator_->SetBool("climbingOrJumping", true);
            const AnimatorStateInfo now = animator_->GetCurrentAnimatorStateInfo(0);
            // An animator already in one of these states is left to finish, and no new rise is
            // begun.
            if (!now.IsName("climb") && !now.IsName("jump")) {
                animator_->Play("climb");
                const float length = animator_->GetCurrentAnimatorStateInfo(0).length;
                GameObject& me = transform();
                // The rise takes three quarters of the state's length: 2 seconds give a rise of
                // 1.5, and Land receives the same 1.5 for the way down.
                const float rise = 0.75f * length;
                landingDuration_ = 0;  // a new rise ends a landing still under way
                Ref<PlayerController> self(this);
                tween::Move(me, me.position() + me.up() * 4.0f + me.forward(), rise)
                    .OnComplete([self, rise] {
                        if (self)
                            self->Land(rise);
                    });
            }
        }
    }
    // The choice is made as the wait begins; pressing or letting go afterwards does not change its
    // length.
    co_await WaitForSeconds{pressed ? 1.0f : 2.0f};
    if (animator_)
        animator_->SetBool("climbingOrJumping", false);
    // Steering and work return after this wait, not when he touches down; UpdateLanding brings him
    // to the ground independently of the flag.
    climbing = false;
    ToggleStack(true);
}

void PlayerController::Land(float duration) {
    // Left to gravity against the body's drag the worker would sink at a few units a second,
    // twice as long as it rose. It comes down onto what is under it in the rise's time,
    // slow at the top and fast at the end, as a fall does; only its height is driven, so a
    // finger still steers it meanwhile.
    if (body_)
        body_->SetVelocity(Vec3(0));
    // Kept because UpdateLanding works out each height from the start instead of adding steps, so
    // uneven frames build up no error.
    landingFrom_ = transform().position().y;
    landingTime_ = 0;
    // A positive duration is itself the sign of a landing under way; setting it to zero ends one.
    landingDuration_ = duration;
}

std::optional<RaycastHit> PlayerController::GroundBelow() const {
    // Empty when nothing lies within 20 units below the capsule's centre, which UpdateLanding
    // takes as a reason to give up.
    return world().System<Physics>().Raycast(CapsuleCentre(), -kUp, kLandingSearch, OtherLayers(),
                                             QueryTriggers::Ignore);
}

void PlayerController::UpdateLanding() {
    if (landingDuration_ <= 0)
        return;
    // Sought again each frame, since he can be steered over ground of another height on the way
    // down.
    const auto ground = GroundBelow();
    if (!ground) {
        landingDuration_ = 0;  // nothing below: the body falls as bodies do
        return;
    }
    landingTime_ += world().deltaTime();
    const float t = std::min(landingTime_ / landingDuration_, 1.0f);
    GameObject& me = transform();
    Vec3 p = me.position();
    // Falling from 5 to 1, half the time gives 5 - 4 * 0.25 = 4 and the full time gives 1. The
    // outer max lifts him at once if he is steered over ground higher than that curve.
    p.y = std::max(landingFrom_ + (ground->point.y - landingFrom_) * t * t, ground->point.y);
    me.SetPosition(p);
    if (body_) {
        Vec3 v = body_->velocity();
        // Gravity would otherwise add a fall of its own to the height set here; the sideways speed
        // is kept so that steering still works.
        v.y = 0;
        body_->SetVelocity(v);
    }
    if (t >= 1)
        landingDuration_ = 0;
}

// Null for ToolType::None and for a model that level data leaves unset, so callers test the
// result.
GameObject* PlayerController::ToolModel(ToolType tool) const {
    switch (tool) {
        case ToolType::Axe:
            return axeTool.get();
        case ToolType::Hammer:
            return hammerTool.get();
        case ToolType::Pickaxe:
            return pickaxeTool.get();
        case ToolType::Shovel:
            return shovelTool.get();
        case ToolType::None:
            break;
    }
    return nullptr;
}

GameObject* PlayerController::TakeTool(ToolType tool) {
    // A release still waiting would hide the new tool when its delay ran out.
    if (releaseCoroutine) {
        StopCoroutine(releaseCoroutine);
        releaseCoroutine = {};
    }
    // All models go off first, so switching straight from one tool to another never shows two.
    for (ToolType t : {ToolType::Axe, ToolType::Hammer, ToolType::Pickaxe, ToolType::Shovel})
        if (GameObject* m = ToolModel(t))
            m->SetActive(false);
    ToggleStack(false);
    GameObject* model = ToolModel(tool);
    if (!model)
        return nullptr;
    model->SetActive(true);
    if (animator_) {
        // Each flag is written, not only the one wanted, so the previous tool's motion ends here.
        // Axe and pickaxe share one swing.
        animator_->SetBool("hammer_mine", tool == ToolType::Hammer);
        animator_->SetBool("axe_mine", tool == ToolType::Axe || tool == ToolType::Pickaxe);
        animator_->SetBool("digging", tool == ToolType::Shovel);
    }
    if (auto* trail = model->GetComponentInChildren<TrailRenderer>(true))
        trail->emitting = false;
    return model;
}

// Swaps the visible model with a wobble and a trail, but unlike TakeTool it leaves the animation
// flags, the carried pile and a pending release alone.
void PlayerController::ShowTool(ToolType tool) {
    for (ToolType t : {ToolType::Axe, ToolType::Hammer, ToolType::Pickaxe, ToolType::Shovel})
        if (GameObject* m = ToolModel(t))
            m->SetActive(false);
    GameObject* model = ToolModel(tool);
    if (!model)
        return;
    model->SetActive(true);
    tween::PunchScale(*model, Vec3(0.2f), 0.3f, 10, 1);
    if (auto* trail = model->GetComponentInChildren<TrailRenderer>(true))
        trail->emitting = true;
}

void PlayerController::ReleaseTool() {
    // Can be called on many frames in a row, as beside a spent node. Starting over each time would
    // keep the delay from ever running out.
    if (!releaseCoroutine)
        releaseCoroutine = StartCoroutine(Release());
}

Routine PlayerController::Release() {
    if (animator_) {
        // The working motion ends at once, while the model stays in hand until the delay below is
        // over.
        animator_->SetBool("axe_mine", false);
        animator_->SetBool("hammer_mine", false);
        animator_->SetBool("digging", false);
    }
    co_await WaitForSeconds{kReleaseDelay};
    for (GameObject* m : {axeTool.get(), hammerTool.get(), pickaxeTool.get()})
        if (m && m->activeSelf())
            m->SetActive(false);
    if (shovelTool && shovelTool->activeSelf())
        shovelTool->SetActive(false);
    else
        ToggleStack(true);
    // Cleared as the last step, so that ReleaseTool can start a new routine and TakeTool does not
    // try to stop a finished one.
    releaseCoroutine = {};
}

void PlayerController::SetHitting(bool value) {
    // Passed to hidden tools as well, so a tool put away in mid-swing does not keep an old flag.
    for (const auto& tool : playerTools)
        if (tool)
            tool->SetHitting(value);
}

void PlayerController::HitStart() {
    SetHitting(true);
}

void PlayerController::HitEnd() {
    SetHitting(false);
}

void PlayerController::Digging() {
    // Works on the grave DiggingStart chose, not on whatever is underfoot now, and does nothing if
    // that grave is gone.
    GraveController* grave = selectedGrave.get();
    if (!grave || !grave->FullGrave || !soilInstance)
        return;
    GameObject& me = transform();
    const Vec3 from = soilSpawnPoint ? soilSpawnPoint->position() : me.position();
    GameObject& clod = world().Instantiate(*soilInstance, from, Euler(0, 0, -90));
    clod.SetActive(true);
    GameObject& full = *grave->FullGrave;
    // The soil goes 2 units to one side, chosen by which half of the grave he stands in: a local z
    // of 0 or more gives the right, a negative one the left.
    const float side = full.InverseTransformPoint(me.position()).z >= 0 ? 2.0f : -2.0f;
    // The heap creeps backwards as the work advances: a progress of 50 shifts the spot by 0.02 *
    // 50 = 1 unit.
    Vec3 target = full.position() + full.right() * side -
                  grave->transform().forward() * (0.02f * grave->currentProgress);
    // A fixed world height replaces the one worked out above, whatever the grave's own height.
    target.y = 5.5f;
    tween::Jump(clod, target, 6, 1, 0.8f).SetEase(Ease::InOutQuint);
    tween::PunchScale(clod, Vec3(0.25f), 0.4f, 1, 1).SetDelay(0.7f);
    // Handed to the grave, since nothing here keeps hold of the clod after this stroke.
    grave->AddPlant(&clod);
    grave->HitShovel(this, nullptr);
}

// --- Trigger notices -----------------------------------------------------------------------

void PlayerController::OnTriggerEnter(Collider& other) {
    GameObject& obj = other.gameObject();
    if (!IsGrave(obj))
        return;
    if (GraveController* grave = obj.GetComponent<GraveController>())
        grave->PlayerInGrave(true);
}

void PlayerController::OnTriggerExit(Collider& other) {
    GameObject& obj = other.gameObject();
    // Undoes what MiningStart did to the group's marker. The tag is tested before the layer check,
    // which would otherwise return first for a group that is not a grave.
    if (obj.CompareTag("MiningGroup"))
        if (GameObject* marker = FirstSpriteObject(obj))
            marker->SetActive(true);
    if (!IsGrave(obj))
        return;
    if (GraveController* grave = obj.GetComponent<GraveController>())
        grave->PlayerInGrave(false);
}

}  // namespace tw
