/*
 * Hands out a chest's tool on two tracks: ownership is written to the game record and saved at
 * once, while a coroutine plays the show. Unlock calls GrantTool first and then starts
 * ChestSequence, which pops up the model, has the worker show the tool, saves the chest's own
 * record and hides the chest object. KeepTool reaches the same flags for a chest that is already
 * open, without any show.
 */
#include "game/world/ChestController.h"

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/player/PlayerController.h"
#include "game/player/ToolCard.h"
#include "game/world/UnlockableChestController.h"
#include "platform/core/World.h"
#include "platform/tween/TweenFactory.h"

namespace tw {

// Only level data is registered here; unlocked and firstScale are run-time state and stay out.
void ChestController::Reflect(TypeBuilder<ChestController>& t) {
    t.Field("movePos", &ChestController::movePos);
    t.Field("chestModel", &ChestController::chestModel);
    t.Field("showTool", &ChestController::showTool);
    t.Field("rawMaterial", &ChestController::rawMaterial);
    t.Field("toolShowFeedbacks", &ChestController::toolShowFeedbacks);
}
TW_REGISTER_COMPONENT(ChestController)

void ChestController::Start() {
    if (!chestModel)
        return;
    firstScale = chestModel->localScale;
    chestModel->SetActive(false);
}

bool ChestController::GrantTool() {
    GameDataController* gdc = GameDataController::Instance.get();
    if (!gdc)
        return false;
    Models::GameData& data = gdc->GameData;
    // The result tells the callers whether a flag was set, and they save only on true. Setting a
    // flag that is already set changes nothing, so repeated calls do no harm.
    switch (showTool) {
        case ToolType::Axe:
            data.AxeUnlocked = true;
            return true;
        case ToolType::Hammer:
            data.HammerUnlocked = true;
            return true;
        case ToolType::Pickaxe:
            data.PickaxeUnlocked = true;
            return true;
        case ToolType::Shovel:
            data.ShovelUnlocked = true;
            return true;
        case ToolType::None:
            return false;
    }
    return false;
}

void ChestController::KeepTool() {
    GameDataController* gdc = GameDataController::Instance.get();
    if (!gdc)
        return;
    const Models::GameData& data = gdc->GameData;
    const bool owned = (showTool == ToolType::Axe && data.AxeUnlocked) ||
                       (showTool == ToolType::Hammer && data.HammerUnlocked) ||
                       (showTool == ToolType::Pickaxe && data.PickaxeUnlocked) ||
                       (showTool == ToolType::Shovel && data.ShovelUnlocked);
    // For None, owned is false, but GrantTool returns false as well, so no save takes place.
    if (!owned && GrantTool())
        gdc->SaveGame();
}

void ChestController::Unlock() {
    if (!chestModel)
        return;
    // The chest's own record is saved as unlocked right after this call, and an unlocked
    // chest never runs its sequence again: the tool must be in the game record of the same
    // frame, not three seconds later when the sequence ends.
    if (GrantTool())
        GameDataController::Instance->SaveGame();
    StartCoroutine(ChestSequence());
}

Routine ChestController::ChestSequence() {
    unlocked = true;
    co_await WaitForSeconds{0.4f};

    if (GameObject* model = chestModel.get()) {
        // The full size has to be read before the scale is set to zero, because it is the target
        // of the scale tween below.
        firstScale = model->localScale;
        model->SetLocalScale(Vec3(0));
        model->SetActive(true);
        tween::LocalMove(*model, movePos, 0.3f);
        tween::Scale(*model, firstScale, 0.3f).SetEase(Ease::OutCubic);
        // Delay and spin end after 1.1 s, and the move and scale after 0.3 s, so all three are
        // done before the 1.4 s wait ends and the model is destroyed.
        tween::LocalRotate(*model, Vec3(0, 360, 0), 1.0f, RotateMode::LocalAxisAdd)
            .SetEase(Ease::OutQuart)
            .SetDelay(0.1f);
    }
    co_await WaitForSeconds{1.4f};

    if (chestModel)
        world().Destroy(chestModel.get());
    // The reward leaves the chest as the card says what it was.
    if (ToolCard::instance)
        ToolCard::instance->ShowReward(showTool);
    auto* chestUnlockable = GetComponent<UnlockableChestController>();
    Ref<PlayerController> worker(world().FindObjectOfType<PlayerController>());
    if (worker) {
        if (LevelController* level = LevelController::instance.get())
            if (level->itemGetFeedbacks)
                level->itemGetFeedbacks->PlayFeedbacks();
        worker->ShowTool(showTool);
        co_await WaitForSeconds{0.1f};
        if (chestUnlockable)
            chestUnlockable->SaveGame();
        co_await WaitForSeconds{1.0f};
    } else {
        // Without a worker the chest's record is still saved; only the 0.1 s pause drops out, so
        // the sequence takes 3.05 s instead of 3.15 s.
        if (chestUnlockable)
            chestUnlockable->SaveGame();
        co_await WaitForSeconds{1.0f};
    }

    if (transform().childCount() > 0)
        tween::PunchScale(transform().GetChild(0), Vec3(0.6f), 0.4f, 10, 1);
    co_await WaitForSeconds{0.25f};

    // Unlock has already set this flag, so the second grant leaves an intact record as it was.
    GrantTool();
    if (GameDataController* gdc = GameDataController::Instance.get())
        gdc->SaveGame();
    // Last: hiding the chest ends this sequence.
    gameObject().SetActive(false);
}

}  // namespace tw
