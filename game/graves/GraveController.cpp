#include "game/graves/GraveController.h"

#include <cstdio>

#include "game/flow/LevelController.h"
#include "game/graves/GravePayouts.h"
#include "game/graves/OnePointController.h"
#include "game/player/PlayerController.h"
#include "game/state/SaveFormat.h"
#include "game/state/SaveRanges.h"
#include "game/state/SideFile.h"
#include "game/world/EditTime.h"
#include "game/world/PlatformController.h"
#include "game/world/UnlockableController.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/physics/Collision.h"
#include "platform/storage/Storage.h"
#include "platform/tween/TweenFactory.h"
#include "platform/ui/SpriteRenderer.h"

namespace tw {

namespace {
constexpr int32_t kPayout = GravePayouts::kGravePays;
constexpr float kLoadedCentreY = 5.05f;      // collider centre of an undug grave after load
constexpr float kSinkPerHit = 0.8f;          // collider sink per counted hit, world units
constexpr size_t kMaxGraveFileBytes = 4096;  // a grave file is 200-odd bytes
const Color kTouchedTint{255 / 255.0f, 234 / 255.0f, 0, 1};
const Color kUntouchedTint{1, 1, 1, 1};
}  // namespace

void GraveController::Reflect(TypeBuilder<GraveController>& t) {
    t.Field("cl", &GraveController::cl);
    t.Field("maxProgress", &GraveController::maxProgress);
    t.Field("progressPerHit", &GraveController::progressPerHit);
    t.Field("hitFeedbacks", &GraveController::hitFeedbacks);
    t.Field("effects", &GraveController::effects);
    t.Field("rawMaterial", &GraveController::rawMaterial);
    t.Field("onePointPref", &GraveController::onePointPref);
    t.Field("index", &GraveController::index);
    t.Field("DiggedLand", &GraveController::DiggedLand);
    t.Field("hasTombStone", &GraveController::hasTombStone);
    t.Field("FullGrave", &GraveController::FullGrave);
    t.Field("IncompleteGrave", &GraveController::IncompleteGrave);
    t.Field("GraveStone", &GraveController::GraveStone);
    t.Field("toolType", &GraveController::toolType);
    t.Field("coffinUI", &GraveController::coffinUI);
    t.Field("stoneUI", &GraveController::stoneUI);
    t.Field("multiUI", &GraveController::multiUI);
    t.Field("OnEnableEvent", &GraveController::OnEnableEvent);
    t.Field("OnDiggingCompleted", &GraveController::OnDiggingCompleted);
    t.Field("OnDropCompleted", &GraveController::OnDropCompleted);
    t.Method("ShowCoffinUI", &GraveController::ShowCoffinUI);
    t.Method("HideCoffinUI", &GraveController::HideCoffinUI);
    t.Method("ShowStoneUI", &GraveController::ShowStoneUI);
    t.Method("SaveGame", &GraveController::SaveGame);
    t.Method("RemoveAllGame", &GraveController::RemoveAllGame);
}
TW_REGISTER_COMPONENT(GraveController)

// --- Activation and the save file ----------------------------------------------------------

void GraveController::Awake() {
    for (GameObject* prompt : {coffinUI.get(), stoneUI.get(), multiUI.get()})
        if (prompt)
            prompt->SetActive(false);
}

void GraveController::OnEnable() {
    // The ground mesh may sit on a child: the grave's own object lies deep enough for its
    // collider to sink, and the mesh belongs at the surface.
    SkinnedMeshRenderer* ground = GetComponent<SkinnedMeshRenderer>();
    if (!ground)
        ground = gameObject().GetComponentInChildren<SkinnedMeshRenderer>(true);
    skinnedMeshRenderer = Ref<SkinnedMeshRenderer>(ground);
    if (gameObject().childCount() > 0)
        textParent = Ref<GameObject>(&gameObject().GetChild(0));
    if (textParent)
        textParent->SetActive(true);
    LoadGame();
    OnEnableEvent.Invoke();
}

void GraveController::OnDisable() {
    // A marker still rising stops with the grave and would never credit; it goes, and the
    // debt it carried is paid by the next activation. One already flying lands by itself.
    if (payoutMarker_) {
        auto* point = payoutMarker_->GetComponent<OnePointController>();
        if (point && !point->moveTarget && !point->credited())
            world().Destroy(payoutMarker_.get());
        payoutMarker_.reset();
    }
}

std::string GraveController::unlockKey() const {
    const auto* owner = gameObject().GetComponentInParent<UnlockableController>();
    if (!owner || owner->unlockKey.empty())
        return {};
    return owner->unlockKey + "_" + std::to_string(index);
}

void GraveController::LoadGame() {
    const std::string key = unlockKey();
    bool loaded = false;
    if (!key.empty()) {
        const std::string name = "/" + key + ".save";
        // A refused file is kept in rejected/, so the next hit starts a fresh file without
        // destroying it.
        auto record = LoadSideFile<SaveGraveRecord>(
            world(), name, kMaxGraveFileBytes,
            [this](std::span<const uint8_t> bytes) -> Result<SaveGraveRecord> {
                Result<SaveGraveRecord> r = DecodeSaveGrave(bytes);
                if (r)
                    if (Status inRange = CheckSaveGraveRanges(r.value(), maxProgress); !inRange)
                        return Error{inRange.error()};
                return r;
            });
        if (record) {
            savedGame = *record;
            loaded = true;
        }
        // A file the device would not give stays where it is and is not saved over either.
        savingBlocked_ = world().System<Storage>().IsKept(name);
    }
    if (!loaded)
        savedGame.digProgress = 0;

    switch (savedGame.graveState) {
        case GraveState::fullyCompleted:
            if (FullGrave)
                FullGrave->SetActive(true);
            break;
        case GraveState::coffinCompleted:
            ShowStoneUI();
            if (IncompleteGrave)
                IncompleteGrave->SetActive(true);
            break;
        case GraveState::digged:
            ShowCoffinUI();
            if (DiggedLand)
                DiggedLand->SetActive(true);
            break;
        case GraveState::original:
            break;
    }
    if (skinnedMeshRenderer)
        skinnedMeshRenderer->SetBlendShapeWeight(0, savedGame.digProgress);
    currentProgress = savedGame.digProgress;
    if (savedGame.digProgress > 0 && textParent)
        textParent->SetActive(false);
    if (cl) {
        cl->SetCenter(Vec3(cl->center.x, kLoadedCentreY, cl->center.z));
        if (savedGame.digProgress > 20)
            LowerCollider(kSinkPerHit * (savedGame.digProgress / progressPerHit));
    }

    // A grave saved finished whose coins never landed pays them now (in the game, not in a
    // designer's pass over the scene).
    if (savedGame.graveState == GraveState::fullyCompleted && !payoutMarker_ && IsPlaying(world()))
        if (const int32_t owed = world().System<GravePayouts>().Owed(key); owed > 0)
            EarnMoney(owed);
}

void GraveController::SaveGame() {
    const std::string key = unlockKey();
    if (key.empty() || !IsPlaying(world()) || savingBlocked_)
        return;
    if (Status s = world().System<Storage>().Save("/" + key + ".save", EncodeSaveGrave(savedGame));
        !s)
        std::fprintf(stderr, "%s\n", s.error().c_str());
}

void GraveController::RemoveAllGame() {
    const std::string key = unlockKey();
    if (key.empty())
        return;
    if (Status s = world().System<Storage>().folder().Delete("/" + key + ".save"); !s)
        std::fprintf(stderr, "%s\n", s.error().c_str());
}

void GraveController::OweCoins() {
    world().System<GravePayouts>().Owe(unlockKey(), kPayout);
}

// --- Digging -------------------------------------------------------------------------------

void GraveController::LowerCollider(float distance) {
    if (!cl)
        return;
    GameObject& me = transform();
    const Vec3 centre = me.TransformPoint(cl->center) - kUp * distance;
    cl->SetCenter(me.InverseTransformPoint(centre));
}

void GraveController::AddPlant(GameObject* plant) {
    if (!plant)
        return;
    // Same-named graves on one tile share their clumps: whichever takes the coffin first
    // throws them all back.
    const auto* tile = gameObject().GetComponentInParent<PlatformController>();
    if (!tile) {
        diggedPlants.emplace_back(plant);
        return;
    }
    for (GraveController* grave : tile->gameObject().GetComponentsInChildren<GraveController>(true))
        if (grave->gameObject().name == gameObject().name)
            grave->diggedPlants.emplace_back(plant);
}

void GraveController::HitShovel(PlayerController* playerController, GameObject* toolPos) {
    if (currentProgress >= maxProgress || digging)
        return;
    digging = true;
    if (textParent)
        textParent->SetActive(false);
    // The worker turns to work along the grave, keeping its own pitch and roll.
    if (PlayerController* worker = PlayerController::instance.get(); worker && FullGrave) {
        GameObject& w = worker->transform();
        const float yaw = FullGrave->eulerAngles().y +
                          (FullGrave->InverseTransformPoint(w.position()).z < 0 ? 0.0f : 180.0f);
        const Vec3 e = w.eulerAngles();
        w.SetEulerAngles(Vec3(e.x, yaw, e.z));
    }
    if (playerController && playerController->digging) {
        if (LevelController::instance && LevelController::instance->UIController)
            LevelController::instance->UIController->SetWorkUI(0.2f, currentProgress);
        currentProgress += progressPerHit;
        LowerCollider(kSinkPerHit);
        if (skinnedMeshRenderer)
            skinnedMeshRenderer->SetBlendShapeWeight(0, currentProgress);
        if (currentProgress >= maxProgress) {
            currentProgress = maxProgress;
            savedGame.graveState = GraveState::digged;
            ShowCoffinUI();
            OnDiggingCompleted.Invoke();
        }
        savedGame.digProgress = currentProgress;
        SaveGame();
        if (hitFeedbacks)
            hitFeedbacks->PlayFeedbacks();
        if (DiggedLand) {
            DiggedLand->SetLocalScale(DiggedLand->localScale +
                                      (Vec3(0, 3 * progressPerHit / 100, 0)));
            DiggedLand->SetLocalPosition(DiggedLand->localPosition +
                                         (Vec3(0, 0.4f * progressPerHit / 100, 0)));
        }
        if (effects) {
            const Vec3 at = toolPos ? toolPos->position() : transform().position() + kUp;
            world().Instantiate(*effects, at, Identity(), &gameObject());
        }
    }
    digging = false;
}

// --- Deliveries ----------------------------------------------------------------------------

Routine GraveController::Hop(Ref<GameObject> model) {
    if (DiggedLand)
        DiggedLand->SetActive(false);
    if (!model)
        co_return;
    model->SetActive(true);
    const Vec3 rest = model->localPosition;
    tween::LocalJump(*model, Vec3(0, 0.5f, 0), 1.5f, 1, 0.1f).SetEase(Ease::OutElastic);
    tween::PunchScale(*model, Vec3(0, 0.7f, 0), 0.35f, 0, 0).SetEase(Ease::OutElastic);
    co_await WaitForSeconds{0.1f};
    if (model)
        model->SetLocalPosition(rest);
}

// The drop sequences run on the worker's component, so they keep the grave by reference and
// end quietly if it is removed while they wait.
//
// The item has already left the ledger when a drop starts, so the grave saves its new state
// at once rather than after the delay: a game ending in between would otherwise lose the
// coffin or tombstone. A drop that finishes the grave notes the coins it owes first.
Routine GraveController::DropCoffin(float delay) {
    Ref<GraveController> self(this);
    coffinProgress = true;
    savedGame.graveState = hasTombStone ? GraveState::coffinCompleted : GraveState::fullyCompleted;
    HideCoffinUI();
    if (!hasTombStone)
        OweCoins();
    savedGame.digProgress = currentProgress;
    SaveGame();
    co_await WaitForSeconds{delay};
    if (!self)
        co_return;
    float fillWeight = 95;
    int pass = 0;
    do {
        if (!self->diggedPlants.empty() && pass % 4 == 0) {
            Ref<GameObject> clump = self->diggedPlants.back();
            self->diggedPlants.pop_back();
            if (clump && self->IncompleteGrave) {
                tween::Jump(*clump, self->IncompleteGrave->position(), 5, 1, 0.5f);
                self->world().Destroy(clump.get(), 0.51f);
            }
        }
        ++pass;
        if (self->skinnedMeshRenderer)
            self->skinnedMeshRenderer->SetBlendShapeWeight(0, fillWeight);
        fillWeight -= 5;
        co_await WaitForSeconds{0.1f};
        if (!self)
            co_return;
        self->savedGame.digProgress = self->currentProgress;
        self->SaveGame();
    } while (fillWeight > 0);
    co_await self->Hop(self->IncompleteGrave);
    if (!self)
        co_return;
    self->savedGame.digProgress = self->currentProgress;
    self->coffinProgress = false;
    self->SaveGame();
    if (self->hasTombStone)
        self->ShowStoneUI();
    else
        self->EarnMoney(kPayout);
    self->OnDropCompleted.Invoke();
}

Routine GraveController::DropTombStone(float delay) {
    Ref<GraveController> self(this);
    savedGame.graveState = GraveState::fullyCompleted;
    if (stoneUI)
        stoneUI->SetActive(false);
    OweCoins();
    SaveGame();
    co_await WaitForSeconds{delay};
    if (!self)
        co_return;
    co_await self->Hop(self->FullGrave);
    if (!self)
        co_return;
    self->SaveGame();
    self->OnDropCompleted.Invoke();
    self->EarnMoney(kPayout);
}

void GraveController::EarnMoney(int32_t money) {
    if (onePointPref && isActiveAndEnabled()) {
        GameObject* parent = FullGrave ? FullGrave->parent() : nullptr;
        GameObject& marker = world().Instantiate(*onePointPref, parent);
        marker.SetPosition(cl ? cl->bounds().center : transform().position());
        marker.SetActive(true);
        if (auto* point = marker.GetComponent<OnePointController>()) {
            point->point = money;
            payoutMarker_ = Ref<GameObject>(&marker);
            // The debt is settled when the coins land, wherever the marker is by then.
            Ref<GraveController> self(this);
            World* w = &world();
            point->OnCredited.AddListener([self, w, key = unlockKey()] {
                w->System<GravePayouts>().Settle(key);
                if (self)
                    self->payoutMarker_.reset();
            });
            const Vec3 at = IncompleteGrave ? IncompleteGrave->position() : transform().position();
            StartCoroutine(point->ShowPoint(rawMaterial, at, money));
        }
    }
    if (LevelController::instance)
        LevelController::instance->PlayFeedbacks(
            LevelController::instance->earnCoinFeedbacks.get());
}

// --- The worker inside the grave, and the label --------------------------------------------

void GraveController::PlayerInGrave(bool value) {
    checkInGrave = value;
    if (value)
        inGrave = true;
    else
        StartCoroutine(CheckInGrave());
}

Routine GraveController::CheckInGrave() {
    co_await WaitForSeconds{0.5f};
    if (checkInGrave)
        co_return;
    inGrave = false;
    if (graveState() == GraveState::digged)
        ShowCoffinUI();
    else if (graveState() == GraveState::coffinCompleted)
        ShowStoneUI();
}

void GraveController::ShowCoffinUI() {
    if (coffinUI && !inGrave)
        coffinUI->SetActive(true);
}

void GraveController::HideCoffinUI() {
    if (coffinUI)
        coffinUI->SetActive(false);
}

void GraveController::ShowStoneUI() {
    HideCoffinUI();
    if (stoneUI && !inGrave)
        stoneUI->SetActive(true);
}

void GraveController::TintLabel(bool touched) {
    if (!textParent)
        return;
    if (!touched && digging)
        return;
    if (auto* sprite = textParent->GetComponent<SpriteRenderer>())
        sprite->color = touched ? kTouchedTint : kUntouchedTint;
}

void GraveController::OnCollisionEnter(const Collision& collision) {
    if (collision.gameObject().layer == NameToLayer("Player"))
        TintLabel(true);
}

void GraveController::OnCollisionExit(const Collision& collision) {
    if (collision.gameObject().layer == NameToLayer("Player"))
        TintLabel(false);
}

// The grave's trigger volume is what the worker walks into, so it tints the label as well.
void GraveController::OnTriggerEnter(Collider& other) {
    if (other.gameObject().layer == NameToLayer("Player"))
        TintLabel(true);
}

void GraveController::OnTriggerExit(Collider& other) {
    if (other.gameObject().layer == NameToLayer("Player"))
        TintLabel(false);
}

}  // namespace tw
