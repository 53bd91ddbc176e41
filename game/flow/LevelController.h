// The game scene's hub: the play gate every interactive part reads, the worker and the HUD
// for everybody else, the walk hint, coins reaching the HUD, the camera close-up, and the
// scene's shared feedback sets. One live instance; survives scene changes.
#pragma once

#include "game/flow/UIController.h"
#include "platform/camera/CameraBrain.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/Component.h"
#include "platform/feedback/FeedbackPlayer.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Text.h"

namespace tw {

class PlayerController;
class GuiadanceController;

class LevelController : public Component {
public:
    static inline Ref<LevelController> instance;

    /// The play gate: false until the first frame, during close-ups and guidance pauses.
    bool playing = false;
    /// The worker: the object tagged "Player".
    Ref<PlayerController> playerController;
    /// The HUD counters, found on this object at the first frame.
    Ref<tw::UIController> UIController;
    /// The walk hint, shown until the player first touches the screen.
    Ref<GameObject> walkTutorial;
    Ref<Text> LevelCompleteTopCoinText;
    Ref<Text> LevelCompleteBottomCoinText;
    /// The HUD coin icon that flying coins aim at.
    Ref<GameObject> inGameCoinIcon;
    Ref<VirtualCamera> mainCam;
    Ref<CameraBrain> cameraBrain;
    /// The guidance queue.
    Ref<GuiadanceController> guiadanceController;

    // Shared feedback sets, played by the parts named beside them.
    Ref<FeedbackPlayer> accessoryPickFeedbacks;  // item settles on the carried stack
    Ref<FeedbackPlayer> countDownFeedback;       // payment area paying
    Ref<FeedbackPlayer> moneyPickFeedbacks;      // coin reaches the worker
    Ref<FeedbackPlayer> areaUnlockFeedbacks;     // land tile or bridge unlocked
    Ref<FeedbackPlayer> buildingUnlockFeedbacks;
    Ref<FeedbackPlayer> chestOpenFeedbacks;
    Ref<FeedbackPlayer> itemPickFeedbacks;  // products taken from a product machine
    Ref<FeedbackPlayer> itemDropFeedbacks;  // delivery to a grave, a moment later
    Ref<FeedbackPlayer> itemGetFeedbacks;   // a chest hands out a tool
    Ref<FeedbackPlayer> uiFlowFeedbacks;    // flow icons of machines and payment areas
    Ref<FeedbackPlayer> earnCoinFeedbacks;  // a grave pays

    /// Opens the play gate; shows the walk hint if the walk tutorial is not done.
    void StartGame();
    void PauseGame() { playing = false; }
    void ResumeGame() { playing = true; }
    /// Coins that reached the HUD: added to the ledger's Coin entry, then saved.
    void ReachMoney(int32_t moneyAmount);
    /// The HUD coin icon, target of flying coins (null when the scene has none).
    GameObject* GetMoneyUIPos() const { return inGameCoinIcon.get(); }
    /// Plays a feedback set from its start, even if it is still running.
    void PlayFeedbacks(FeedbackPlayer* feedbacks);
    /// Close-up on `camera` for 2 s, then back to the main camera; the gate stays closed
    /// for at least 1 s after that and until the view has blended back (at most one blend).
    /// Start it on the caller's component.
    Routine CloseUpToUnlockable(Ref<VirtualCamera> camera);

    static void Reflect(TypeBuilder<LevelController>& t);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
};

}  // namespace tw
