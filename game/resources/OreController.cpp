/*
 * Runs a node's cycle of hits, depletion and regrowth. MineOneMaterial takes units, spawns the
 * marker that credits them and restarts hitTimer; Update advances that timer and adds units back.
 * Both then call SetModelAndCapacity, which picks the model from currentCapacity and shakes it.
 * Reaching 1 unit clears canMine and turns the collider off; the collider returns with the next
 * unit, but canMine only when a growth punch ends on a full node. Awake must run first, since it
 * sets the count and the rest poses.
 */
#include "game/resources/OreController.h"

#include <algorithm>
#include <cstdio>

#include "game/graves/OnePointController.h"
#include "platform/core/World.h"
#include "platform/tween/TweenFactory.h"

namespace tw {

namespace {
// A hit effect is a short-lived decoration; copies are removed so that a much-mined node
// does not collect them as children.
constexpr float kEffectLifetime = 2.0f;
// The worker offers no hit sooner than this after the last attempt, seconds.
constexpr float kMineInterval = 0.5f;
// After the first regrown unit, the next ones follow at this interval, seconds.
constexpr float kRegrowInterval = 0.21f;
}  // namespace

void OreController::Reflect(TypeBuilder<OreController>& t) {
    t.Field("capacity", &OreController::capacity);
    t.Field("orePerHit", &OreController::orePerHit);
    t.Field("regenerateTimeStep", &OreController::regenerateTimeStep);
    t.Field("effects", &OreController::effects);
    t.Field("hitFeedbacks", &OreController::hitFeedbacks);
    t.Field("onePointPref", &OreController::onePointPref);
    t.Field("rawMaterial", &OreController::rawMaterial);
    t.Field("modelStates", &OreController::modelStates);
    t.Field("EffectSpawnPoint", &OreController::EffectSpawnPoint);
    t.Field("toolType", &OreController::toolType);
    t.Field("OnOutOfMaterial", &OreController::OnOutOfMaterial);
    t.Method("MineOneMaterial", &OreController::MineOneMaterial);
}
TW_REGISTER_COMPONENT(OreController)

void OreController::CheckLevelData() const {
    const std::string path = gameObject().Path();
    auto report = [&](const std::string& what) {
        std::fprintf(stderr, "OreController on '%s': %s\n", path.c_str(), what.c_str());
    };
    if (capacity < 1)
        report("capacity " + std::to_string(capacity) + " is below 1");
    if (orePerHit < 1)
        report("orePerHit " + std::to_string(orePerHit) + " is below 1; every hit is refused");
    const auto n = static_cast<int32_t>(modelStates.size());
    if (n == 1)
        report("modelStates holds a single model; it needs none or at least two");
    // A remainder matters because of the punch's full-node check: capacity 8 with 3 models gives a
    // step of 2, so model 0 returns at 6 units and its punch ends before the node is full, leaving
    // canMine false.
    if (n > capacity)
        report("modelStates holds " + std::to_string(n) + " models, more than capacity " +
               std::to_string(capacity) + "; each model then stands for one unit");
    else if (n >= 2 && capacity % n != 0)
        report("capacity " + std::to_string(capacity) + " is not a whole multiple of the " +
               std::to_string(n) +
               " models, so a depleted node never shows its full model again and stays "
               "unmineable");
    for (size_t i = 0; i < modelStates.size(); ++i)
        if (!modelStates[i])
            report("modelStates[" + std::to_string(i) + "] names no object");
    if (!obstacleCollider)
        report("no solid (non-trigger) collider on the node's own object");
}

void OreController::Awake() {
    currentCapacity = capacity;
    obstacleCollider.reset();
    for (const auto& c : gameObject().components())
        if (auto* col = dynamic_cast<Collider*>(c.get()); col && !col->isTrigger) {
            obstacleCollider = Ref<Collider>(col);
            break;
        }
    restScale_ = gameObject().localScale;
    // One entry per model, with a default pose for an empty slot, so that indices match
    // modelStates. Taken here, before a tween can move anything.
    modelRest_.clear();
    for (const auto& m : modelStates)
        modelRest_.push_back(m ? RestPose{m->localScale, m->localRotation} : RestPose{});
    CheckLevelData();

    if (modelStates.size() < 2)
        return;
    activeModel = modelStates[0];
    for (size_t i = 0; i < modelStates.size(); ++i)
        if (modelStates[i])
            modelStates[i]->SetActive(i == 0);
}

bool OreController::_canMine() const {
    return currentCapacity > 1 && world().time() > lastMineTime + kMineInterval && canMine;
}

int OreController::ActiveModelIndex() const {
    if (!activeModel)
        return -1;
    for (size_t i = 0; i < modelStates.size(); ++i)
        if (modelStates[i] == activeModel.get())
            return static_cast<int>(i);
    return -1;
}

// With capacity 8 and 4 models each model stands for 2 units. The floor of 1 keeps
// SetModelAndCapacity from dividing by zero when there are more models than units.
int32_t OreController::ModelStep() const {
    const auto n = static_cast<int32_t>(modelStates.size());
    return n > 0 ? std::max(1, capacity / n) : 1;
}

void OreController::MineOneMaterial() {
    // Stamped before the refusals, so a refused try also starts the wait in _canMine.
    lastMineTime = static_cast<float>(world().time());
    // A hit that would leave less than 1 is refused whole: with 2 units left and orePerHit 2,
    // nothing is taken.
    if (currentCapacity == 1 || currentCapacity - orePerHit < 1 || orePerHit < 1 || mining)
        return;
    mining = true;
    hitTimer = 0;
    if (hitFeedbacks)
        hitFeedbacks->PlayFeedbacks();

    // Both spawn points use the model shown before this hit.
    const float k = static_cast<float>(ActiveModelIndex());
    // Both points sink as the model index k rises: at k = 3 the effect appears 0.5 above p (2 -
    // 1.5) and the marker 6 below it. With no active model k is -1, which puts them 2.5 and 2
    // above.
    const Vec3 p = gameObject().position() + EffectSpawnPoint;
    if (effects) {
        if (!effectsRotationKnown_) {
            if (auto built = effects->Build(world()); built.ok())
                effectsRotation_ = built.value()->localRotation;
            // Set even if the build failed, so the rotation is looked up once per node and a
            // failure keeps the identity rotation.
            effectsRotationKnown_ = true;
        }
        GameObject& fx = world().Instantiate(*effects, p - kUp * (k * 0.5f) + kUp * 2.0f,
                                             effectsRotation_, &gameObject());
        world().Destroy(&fx, kEffectLifetime);
    }

    currentCapacity -= orePerHit;

    if (onePointPref) {
        const Vec3 q = p - kUp * (k * 2.0f);
        GameObject& copy = world().Instantiate(*onePointPref, q, Identity(), &gameObject());
        copy.SetActive(true);
        if (auto* marker = copy.GetComponent<OnePointController>()) {
            marker->point = orePerHit;
            // The units have already left the node; the marker's sequence, started on this
            // component, credits them. OnDisable clears away a marker that is cut short.
            StartCoroutine(marker->ShowPoint(rawMaterial, q, orePerHit));
        } else {
            std::fprintf(stderr,
                         "OreController on '%s': marker template '%s' has no "
                         "OnePointController; %d unit(s) were not credited\n",
                         gameObject().Path().c_str(), onePointPref->path().c_str(), orePerHit);
            world().Destroy(&copy);
        }
    }

    SetModelAndCapacity(false);
    mining = false;

    // Listeners run while canMine is still true and the collider still on. mining is already
    // false, but a listener that mines again is refused because the count is 1.
    if (currentCapacity == 1) {
        OnOutOfMaterial.Invoke();
        canMine = false;
        if (obstacleCollider)
            obstacleCollider->SetEnabled(false);
    }
}

void OreController::SetModelAndCapacity(bool growUp) {
    const auto n = static_cast<int32_t>(modelStates.size());
    if (n == 0)
        return;
    // With capacity 8 and 4 models, 8 units give index 0, 7 and 6 give 1, 3 and 2 give 3, and 1
    // unit gives 4, clamped to 3. Model 0 thus comes back exactly at 8.
    const int32_t index = std::clamp(n - currentCapacity / ModelStep(), 0, n - 1);
    GameObject* target = modelStates[static_cast<size_t>(index)].get();
    if (target && !target->activeInHierarchy()) {
        for (const auto& m : modelStates)
            if (m)
                m->SetActive(false);
        target->SetActive(true);
        activeModel = Ref<GameObject>(target);
        if (growUp) {
            if (punch_.IsActive()) {
                // The new punch's end makes the same full-node check.
                punch_.Kill();
                gameObject().SetLocalScale(restScale_);
            }
            Ref<OreController> self(this);
            punch_ = tween::PunchScale(gameObject(), kUp / 5.0f, 0.2f, 2, 1)
                         .SetEase(Ease::OutBack)
                         .OnComplete([self] {
                             OreController* ore = self.get();
                             if (ore && !ore->canMine && ore->currentCapacity >= ore->capacity)
                                 ore->canMine = true;
                         });
        }
    }

    if (shakeScale_.IsActive() || shakeRotation_.IsActive()) {
        shakeScale_.Kill();
        shakeRotation_.Kill();
        // The shaken model may not be the one shown now, so it is looked up by object and put back
        // to its own rest pose.
        if (GameObject* old = shaken_.get())
            for (size_t i = 0; i < modelStates.size(); ++i)
                if (modelStates[i] == old) {
                    old->SetLocalScale(modelRest_[i].scale);
                    old->SetLocalRotation(modelRest_[i].rotation);
                }
    }
    GameObject* shown = activeModel.get();
    if (!shown)
        return;
    shaken_ = activeModel;
    shakeScale_ = tween::ShakeScale(*shown, 0.3f, 0.3f, 10, 90, true);
    shakeRotation_ = tween::ShakeRotation(*shown, 0.3f, Vec3(10, 0, 10), 10, 90, true);
}

void OreController::OnDisable() {
    if (!enabled())
        return;  // only the component was disabled: its sequences run on
    for (const auto& child : gameObject().children())
        if (auto* marker = child->GetComponent<OnePointController>(); marker && !marker->credited())
            world().Destroy(child.get());
}

void OreController::Update() {
    if (currentCapacity >= capacity)
        return;
    hitTimer += world().deltaTime();
    if (hitTimer < static_cast<float>(regenerateTimeStep))
        return;
    // With a step of 3 the first unit comes 3 s after the hit; the timer then drops to 2.79, so
    // the next needs 0.21 s. Growing from 1 to 8 units takes about 3 + 6 * 0.21 = 4.26 s.
    hitTimer = static_cast<float>(regenerateTimeStep) - kRegrowInterval;
    currentCapacity += 1;
    if (obstacleCollider)
        obstacleCollider->SetEnabled(true);
    SetModelAndCapacity(true);
}

}  // namespace tw
