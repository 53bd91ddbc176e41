#include "game/graves/GraveController.h"

#include "game/flow/LevelController.h"
#include "game/graves/OnePointController.h"
#include "game/player/PlayerController.h"
#include "platform/core/World.h"
#include "platform/tween/TweenFactory.h"

namespace tw {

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
    t.Field("OnDiggingCompleted", &GraveController::OnDiggingCompleted);
    t.Field("OnDropCompleted", &GraveController::OnDropCompleted);
    t.Method("ShowCoffinUI", &GraveController::ShowCoffinUI);
    t.Method("HideCoffinUI", &GraveController::HideCoffinUI);
    t.Method("ShowStoneUI", &GraveController::ShowStoneUI);
}
TW_REGISTER_COMPONENT(GraveController)

void GraveController::Awake() {
    if (coffinUI)
        coffinUI->SetActive(false);
    if (stoneUI)
        stoneUI->SetActive(false);
}

void GraveController::AddPlant(GameObject* plant) {
    if (plant)
        diggedPlants.emplace_back(plant);
}

void GraveController::HitShovel(PlayerController* playerController, GameObject* toolPos) {
    if (currentProgress >= maxProgress || digging)
        return;
    digging = true;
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
        if (cl)
            cl->center.y -= 0.8f;
        if (currentProgress >= maxProgress) {
            currentProgress = maxProgress;
            savedGame.graveState = GraveState::digged;
            ShowCoffinUI();
            OnDiggingCompleted.Invoke();
        }
        savedGame.digProgress = currentProgress;
        if (hitFeedbacks)
            hitFeedbacks->PlayFeedbacks();
        if (DiggedLand) {
            DiggedLand->localScale += Vec3(0, 3 * progressPerHit / 100, 0);
            DiggedLand->localPosition += Vec3(0, 0.4f * progressPerHit / 100, 0);
        }
        if (effects) {
            const Vec3 at = toolPos ? toolPos->position() : transform().position() + kUp;
            world().Instantiate(*effects, at, Identity(), &gameObject());
        }
    }
    digging = false;
}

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
        model->localPosition = rest;
}

// The drop sequences run on the worker's component, so they keep the grave by reference and
// end quietly if it is removed while they wait.
Routine GraveController::DropCoffin(float delay) {
    Ref<GraveController> self(this);
    coffinProgress = true;
    savedGame.graveState = hasTombStone ? GraveState::coffinCompleted : GraveState::fullyCompleted;
    HideCoffinUI();
    co_await WaitForSeconds{delay};
    float fillWeight = 95;
    int pass = 0;
    do {
        if (!self)
            co_return;
        if (!self->diggedPlants.empty() && pass % 4 == 0) {
            Ref<GameObject> clump = self->diggedPlants.back();
            self->diggedPlants.pop_back();
            if (clump && self->IncompleteGrave) {
                tween::Jump(*clump, self->IncompleteGrave->position(), 5, 1, 0.5f);
                self->world().Destroy(clump.get(), 0.51f);
            }
        }
        ++pass;
        fillWeight -= 5;
        co_await WaitForSeconds{0.1f};
        if (!self)
            co_return;
        self->savedGame.digProgress = self->currentProgress;
    } while (fillWeight > 0);
    co_await self->Hop(self->IncompleteGrave);
    if (!self)
        co_return;
    self->savedGame.digProgress = self->currentProgress;
    self->coffinProgress = false;
    if (self->hasTombStone)
        self->ShowStoneUI();
    else
        self->EarnMoney(5);
    self->OnDropCompleted.Invoke();
}

Routine GraveController::DropTombStone(float delay) {
    Ref<GraveController> self(this);
    savedGame.graveState = GraveState::fullyCompleted;
    if (stoneUI)
        stoneUI->SetActive(false);
    co_await WaitForSeconds{delay};
    if (!self)
        co_return;
    co_await self->Hop(self->FullGrave);
    if (!self)
        co_return;
    self->OnDropCompleted.Invoke();
    self->EarnMoney(5);
}

void GraveController::EarnMoney(int32_t money) {
    if (onePointPref) {
        GameObject* parent = FullGrave ? FullGrave->parent() : nullptr;
        GameObject& marker = world().Instantiate(*onePointPref, parent);
        marker.SetPosition(cl ? cl->bounds().center : transform().position());
        marker.SetActive(true);
        if (auto* point = marker.GetComponent<OnePointController>()) {
            point->point = money;
            const Vec3 at = IncompleteGrave ? IncompleteGrave->position() : transform().position();
            StartCoroutine(point->ShowPoint(rawMaterial, at, money));
        }
    }
    if (LevelController::instance)
        LevelController::instance->PlayFeedbacks(
            LevelController::instance->earnCoinFeedbacks.get());
}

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

}  // namespace tw
