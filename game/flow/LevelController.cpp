/*
 * Keeps the state the scene's parts share: the one live instance, the play gate and the coins that
 * reach the saved record. Awake settles which instance lives; Start then fills the coin labels,
 * sets up the HUD counters and opens the gate last. Update serves the walk hint alone, while
 * CloseUpToUnlockable is a coroutine that holds the gate shut as camera priorities change. Steps
 * that need the game record are skipped when GameDataController::Instance is null.
 */
#include "game/flow/LevelController.h"

#include "game/flow/GameDataController.h"
#include "game/guidance/GuiadanceController.h"
#include "game/player/PlayerController.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/kits/Kits.h"

namespace tw {

void LevelController::Reflect(TypeBuilder<LevelController>& t) {
    t.Field("walkTutorial", &LevelController::walkTutorial);
    t.Field("LevelCompleteTopCoinText", &LevelController::LevelCompleteTopCoinText);
    t.Field("LevelCompleteBottomCoinText", &LevelController::LevelCompleteBottomCoinText);
    t.Field("inGameCoinIcon", &LevelController::inGameCoinIcon);
    t.Field("mainCam", &LevelController::mainCam);
    t.Field("cameraBrain", &LevelController::cameraBrain);
    t.Field("guiadanceController", &LevelController::guiadanceController);
    t.Field("accessoryPickFeedbacks", &LevelController::accessoryPickFeedbacks);
    t.Field("countDownFeedback", &LevelController::countDownFeedback);
    t.Field("moneyPickFeedbacks", &LevelController::moneyPickFeedbacks);
    t.Field("areaUnlockFeedbacks", &LevelController::areaUnlockFeedbacks);
    t.Field("buildingUnlockFeedbacks", &LevelController::buildingUnlockFeedbacks);
    t.Field("chestOpenFeedbacks", &LevelController::chestOpenFeedbacks);
    t.Field("itemPickFeedbacks", &LevelController::itemPickFeedbacks);
    t.Field("itemDropFeedbacks", &LevelController::itemDropFeedbacks);
    t.Field("itemGetFeedbacks", &LevelController::itemGetFeedbacks);
    t.Field("uiFlowFeedbacks", &LevelController::uiFlowFeedbacks);
    t.Field("earnCoinFeedbacks", &LevelController::earnCoinFeedbacks);
    t.Method("StartGame", &LevelController::StartGame);
    t.Method("PauseGame", &LevelController::PauseGame);
    t.Method("ResumeGame", &LevelController::ResumeGame);
}
TW_REGISTER_COMPONENT(LevelController)

void LevelController::Awake() {
    if (GameObject* worker = world().FindWithTag("Player"))
        playerController = Ref<PlayerController>(worker->GetComponent<PlayerController>());
    if (instance) {
        world().Destroy(&gameObject());
        return;
    }
    world().DontDestroyOnLoad(gameObject());
    instance = Ref<LevelController>(this);
}

void LevelController::OnDestroy() {
    // A duplicate destroyed by Awake must not clear the reference to the live instance.
    if (instance.get() == this)
        instance.reset();
}

void LevelController::Start() {
    if (instance.get() != this)
        return;
    world().System<Kits>().publisher().GameStarted();
    if (GameDataController::Instance) {
        const std::string coins = std::to_string(
            GameDataController::Instance->GameData.GetMaterialCount(MaterialType::Coin));
        if (LevelCompleteTopCoinText)
            LevelCompleteTopCoinText->text = coins;
        if (LevelCompleteBottomCoinText)
            LevelCompleteBottomCoinText->text = coins;
    }
    UIController = Ref<tw::UIController>(GetComponent<tw::UIController>());
    if (UIController)
        UIController->SetUI(nullptr, true);
    StartGame();
}

void LevelController::StartGame() {
    playing = true;
    // Two things share this name: the member is the hint object, the record's flag says the hint
    // was already dismissed.
    if (walkTutorial && GameDataController::Instance &&
        !GameDataController::Instance->GameData.walkTutorial)
        walkTutorial->SetActive(true);
}

void LevelController::Update() {
    if (instance.get() != this)
        return;
    if (!world().System<Input>().GetMouseButton(0))
        return;
    // The hint's own active state makes this a one-time step: once the first touch hides it, later
    // frames leave here and save nothing more.
    if (!walkTutorial || !walkTutorial->activeSelf() || !GameDataController::Instance)
        return;
    walkTutorial->SetActive(false);
    GameDataController::Instance->GameData.walkTutorial = true;
    GameDataController::Instance->SaveGame();
}

void LevelController::ReachMoney(int32_t moneyAmount) {
    if (!GameDataController::Instance)
        return;
    // No counter is touched here: UIController re-reads the ledger each frame and rewrites a
    // number that changed.
    GameDataController::Instance->GameData.AddMaterial(MaterialType::Coin, moneyAmount);
    GameDataController::Instance->SaveGame();
}

void LevelController::PlayFeedbacks(FeedbackPlayer* feedbacks) {
    if (!feedbacks)
        return;
    GameObject& obj = feedbacks->gameObject();
    // The off-on cycle also leaves the object active, whatever its state was before.
    obj.SetActive(false);
    obj.SetActive(true);
    feedbacks->PlayFeedbacks();
}

Routine LevelController::CloseUpToUnlockable(Ref<VirtualCamera> camera) {
    playing = false;
    // With main at priority 10, the close-up camera gets 11 and main then gets 12, so main ends
    // above this camera and two higher than it began.
    if (camera && mainCam)
        camera->SetPriority(mainCam->Priority() + 1);
    co_await WaitForSeconds{2.0f};
    if (camera && mainCam)
        mainCam->SetPriority(camera->Priority() + 1);
    co_await WaitForSeconds{1.0f};
    // Play resumes once the view is back on the worker: walking while the camera still
    // glides from the close-up leaves him off-centre under a wider view. The wait is bounded
    // by one blend, so a later switch of camera cannot hold play.
    const double back = world().time();
    // One second has already been waited, so only the rest of the blend counts: a 1.5 s blend adds
    // at most 0.5 s, and one of 1 s or less adds nothing.
    while (cameraBrain && cameraBrain->IsBlending() &&
           world().time() - back < cameraBrain->blendDuration - 1.0f)
        co_await NextFrame{};
    playing = true;
}

}  // namespace tw
