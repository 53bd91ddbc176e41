/*
 * Takes payment for an unlockable while the worker stands on its area. Entering the trigger sets
 * inArea and loads a delay; Update then calls PaymentProcess on each frame in which play is
 * running. Each such frame moves units of at most one material, the first in price order that is
 * both owed and owned, from the ledger to the unlockable, and updates the text, the arc and the
 * flying icons. The unlockable opens in the frame that finds the payments complete, and leaving
 * the area saves and stops.
 */
#include "game/world/UnlockController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/player/PlayerController.h"
#include "game/world/UnlockableController.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/tween/TweenFactory.h"
#include "platform/ui/Image.h"

namespace tw {

void UnlockController::Reflect(TypeBuilder<UnlockController>& t) {
    t.Field("priceTexts", &UnlockController::priceTexts);
    t.Field("rawMaterialIcons", &UnlockController::rawMaterialIcons);
    t.Field("fillSprite", &UnlockController::fillSprite);
    t.Field("materialFlowUi", &UnlockController::materialFlowUi);
    t.Field("unlockDuration", &UnlockController::unlockDuration);
    t.Field("feedbackStep", &UnlockController::feedbackStep);
}
TW_REGISTER_COMPONENT(UnlockController)

void UnlockController::Awake() {
    // Looked up this early because FillTags, called from OnEnable, does nothing without it.
    unlockableController =
        Ref<UnlockableController>(gameObject().GetComponentInParent<UnlockableController>());
}

void UnlockController::OnEnable() {
    FillTags();
}

void UnlockController::Start() {
    // The live worker singleton: searching the scene by tag would cost every payment area
    // a walk over the whole island at start-up.
    player = PlayerController::instance;
}

// Texts and icons are matched to the prices by index; a shorter list or an empty slot just leaves
// that price unlabelled.
void UnlockController::FillTags() {
    UnlockableController* u = unlockableController.get();
    if (!u)
        return;
    for (size_t i = 0; i < u->priceForUnlocks.size(); ++i) {
        const RawMaterial* m = u->priceForUnlocks[i].rawMaterial;
        if (i < priceTexts.size() && priceTexts[i])
            priceTexts[i]->text = std::to_string(u->GetCurrentPrice(m));
        if (i < rawMaterialIcons.size() && rawMaterialIcons[i] && m)
            rawMaterialIcons[i]->sprite = m->icon;
    }
}

namespace {

// Both the level and its player must be playing; a missing one counts as closed.
bool GatesOpen() {
    LevelController* level = LevelController::instance.get();
    return level && level->playing && level->playerController && level->playerController->playing;
}

bool IsWorker(const Collider& other) {
    static const int player = NameToLayer("Player");
    return other.gameObject().layer == player;
}

}  // namespace

// With the gates closed the delay stands still too, as only PaymentProcess counts it down.
void UnlockController::Update() {
    if (inArea && GatesOpen())
        PaymentProcess();
}

void UnlockController::OnTriggerEnter(Collider& other) {
    // Noted while play is held too (a guide on the panel): Update pays once it runs again,
    // so a worker who stepped on meanwhile need not step off and on.
    UnlockableController* u = unlockableController.get();
    if (!u || u->status != UnlockableController::Status::Locked)
        return;
    if (IsWorker(other)) {
        inArea = true;
        // This is the unlockable's own unlockDuration, the wait before the first payment, loaded
        // afresh on each entry. The member of the same name in this class sets the pace of paying
        // instead.
        waitForUnlock = u->unlockDuration;
    }
}

// Not tied to play or to the status, so leaving ends the payment in every case.
void UnlockController::OnTriggerExit(Collider& other) {
    if (!IsWorker(other))
        return;
    if (UnlockableController* u = unlockableController.get())
        u->SaveGame();
    if (GameDataController* gdc = GameDataController::Instance.get())
        gdc->SaveGame();
    inArea = false;
}

// Units to take this frame so that all entries together last about `duration`. With 80 units, 2
// seconds, 2 entries and a frame of 1/32 second, each entry has 32 frames; 80 / 32 = 2.5 is cut to
// 2, so it takes 40 frames. A small price pays 1 per frame and ends sooner.
int32_t UnlockController::PaymentStep(int32_t materialCount, float duration, int32_t entries,
                                      float frameTime) {
    const float framesPerEntry = (duration / static_cast<float>(entries)) / frameTime;
    // Can be NaN when duration and frame time are both zero. The negated test below catches that
    // as well, where `s <= 1` would let it through.
    const float s = static_cast<float>(materialCount) / framesPerEntry;
    // A zero duration gives an infinite step and a zero frame time none at all; neither
    // may reach the integer conversion unbounded.
    if (!(s > 1))
        return 1;
    // The limit becomes 2147483648 as a float, one above the largest int32_t, so equality must be
    // caught too.
    if (s >= static_cast<float>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(s);
}

void UnlockController::PaymentProcess() {
    UnlockableController* u = unlockableController.get();
    GameDataController* gdc = GameDataController::Instance.get();
    if (!u || !gdc)
        return;
    // Runs on below zero and is not reloaded here, so once the delay is over each further frame
    // pays until the worker enters anew.
    waitForUnlock -= world().deltaTime();
    if (waitForUnlock >= 0)
        return;

    const auto& prices = u->priceForUnlocks;
    const int32_t n = static_cast<int32_t>(prices.size());
    // A free unlockable opens after the delay alone; returning here also keeps n from dividing by
    // zero below.
    if (n == 0) {
        u->Unlock(true);
        return;
    }
    LevelController* level = LevelController::instance.get();
    tw::UIController* hud = level ? level->UIController.get() : nullptr;
    Models::GameData& ledger = gdc->GameData;
    // Each price owns an equal share of the arc. With three prices the slice is 120; the first
    // fully paid and the second half paid leave 360 - 120 - 60 = 180.
    const int32_t slice = 360 / n;
    int32_t arc = 360;
    for (size_t i = 0; i < prices.size(); ++i) {
        const RawMaterial* m = prices[i].rawMaterial;
        if (!m)
            continue;
        const int32_t remaining = u->GetCurrentPrice(m);
        const int32_t owned = ledger.GetMaterialCount(m->type);
        // A material the worker has run out of is passed over, so a later one can still be paid.
        if (owned >= 1 && remaining >= 1) {
            const int32_t step =
                PaymentStep(prices[i].materialCount, unlockDuration, n, world().deltaTime());
            // Neither overdraws the ledger nor overpays: a step of 10 with 4 owned and 7 remaining
            // pays 4. As all three are at least 1, some progress is certain.
            const int32_t paid = std::min({step, owned, remaining});
            // Both records are saved in this frame, and a frame's saves reach the disk
            // together: a unit is never in neither file, nor in both.
            u->AddToPaidPrice(m, paid);
            u->SaveGame();
            if (hud) {
                hud->AddMaterial(m, -paid);
            } else {
                ledger.AddMaterial(m->type, -paid);
                gdc->SaveGame();
            }
            // The lower bound keeps the modulo from dividing by zero. A feedbackStep of 5 gives
            // feedback at counts 0, 5, 10 and so on.
            const int32_t every = std::max(1, feedbackStep);
            if (currentFeedbackStep % every == 0) {
                if (i < priceTexts.size() && priceTexts[i])
                    CreateFlowIcon(m->icon, priceTexts[i]->transform().position());
                if (level && level->countDownFeedback)
                    level->countDownFeedback->PlayFeedbacks();
            }
            ++currentFeedbackStep;
            if (hud)
                hud->SetUI(m, false);
            if (ledger.GetMaterialCount(m->type) < 0)
                ledger.SetMaterial(m->type, 0);
            if (i < priceTexts.size() && priceTexts[i])
                priceTexts[i]->text = std::to_string(remaining - paid);
            // The paid amount already includes this frame's units, as AddToPaidPrice ran above.
            const float fraction = static_cast<float>(u->GetPaidPrice(m)) /
                                   static_cast<float>(prices[i].materialCount) *
                                   static_cast<float>(slice);
            arc -= static_cast<int32_t>(std::nearbyint(fraction));  // ties to even
            break;
        }
        if (remaining <= 0)
            arc -= slice;
    }
    // A full 360 means nothing was counted as paid, and the sprite is left as it was.
    if (arc < 360 && fillSprite)
        fillSprite->material.SetInt("_Arc2", arc);
    // Outside the loop, so an unlockable whose prices were already met opens without another
    // payment.
    if (u->AllPaymentCompleted())
        u->Unlock(true);
}

// Sends a copy of materialFlowUi from just above the worker, or from this object if there is no
// worker, to flowPoint.
void UnlockController::CreateFlowIcon(const Sprite* sprite, Vec3 flowPoint) {
    if (!materialFlowUi)
        return;
    PlayerController* worker = player ? player.get() : PlayerController::instance.get();
    const Vec3 from = (worker ? worker->transform().position() : transform().position()) + kUp;
    GameObject& icon = world().Instantiate(*materialFlowUi);
    icon.SetPosition(from);
    GameObject* face = nullptr;
    // The picture sits on the first child of the first child; without it the icon still flies, but
    // gets no sprite and no turn.
    if (icon.childCount() > 0 && icon.GetChild(0).childCount() > 0)
        face = &icon.GetChild(0).GetChild(0);
    if (face)
        if (auto* image = face->GetComponent<Image>())
            image->sprite = sprite;
    icon.SetActive(true);
    StartCoroutine(FeedbackControl());
    tween::LocalJump(icon, flowPoint, 5, 1, 0.8f);
    if (face)
        tween::Rotate(*face, EulerAngles(icon.rotation() * Euler(Vec3(60, 0, 0))), 0.8f);
    // Slightly longer than the 0.8 second tweens, so they finish before the icon goes.
    world().Destroy(&icon, 0.801f);
}

// The flag stays up until the end of the frame, so a second start within the same frame returns
// without playing the feedback again.
Routine UnlockController::FeedbackControl() {
    if (feedbackPlaying)
        co_return;
    feedbackPlaying = true;
    if (LevelController* level = LevelController::instance.get())
        if (level->uiFlowFeedbacks)
            level->uiFlowFeedbacks->PlayFeedbacks();
    co_await EndOfFrame{};
    feedbackPlaying = false;
}

}  // namespace tw
