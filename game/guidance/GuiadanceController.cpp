#include "game/guidance/GuiadanceController.h"

#include <algorithm>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/guidance/Utf16.h"
#include "game/player/PlayerController.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"

namespace tw {

void GuiadanceController::Reflect(TypeBuilder<GuiadanceController>& t) {
    t.Field("ui", &GuiadanceController::ui);
    t.Field("title", &GuiadanceController::title);
    t.Field("desc", &GuiadanceController::desc);
    t.Field("tapHint", &GuiadanceController::tapHint);
    t.Field("OnShow", &GuiadanceController::OnShow);
    t.Field("OnHide", &GuiadanceController::OnHide);
    t.Method("GetNextGuide",
             static_cast<void (GuiadanceController::*)()>(&GuiadanceController::GetNextGuide));
}
TW_REGISTER_COMPONENT(GuiadanceController)

GuidanceItemController::Guide* GuiadanceController::QueuedGuide::get() const {
    GuidanceItemController* owner = item.get();
    if (!owner || index >= owner->guides.size())
        return nullptr;
    return &owner->guides[index];
}

GuidanceItemController::Guide* GuiadanceController::Head() {
    // A guide whose item was removed has nothing left to show or to tell.
    while (!guides.empty() && !guides.front().get())
        guides.erase(guides.begin());
    return guides.empty() ? nullptr : guides.front().get();
}

bool GuiadanceController::GatesOpen() const {
    const LevelController* level = LevelController::instance.get();
    if (!level || !level->playing)
        return false;
    const PlayerController* worker = level->playerController.get();
    return !worker || worker->playing;
}

void GuiadanceController::AddGuideToQueue(GuidanceItemController& item) {
    if (item.guides.empty())
        return;
    for (size_t i = 0; i < item.guides.size(); ++i)
        guides.push_back({Ref<GuidanceItemController>(&item), i});
    // While a guide is showing (or waiting out its start delay) the running sequence shows
    // these in turn. A second sequence would find play paused by the first at the end of its
    // delay, clear isActive under the guide on screen and leave a tap guide unanswerable.
    if (isActive)
        return;
    StartCoroutine(ShowGuide(item.guides.front().WaitForStart));
}

void GuiadanceController::Release() {
    LevelController* level = LevelController::instance.get();
    if (ui && ui->activeSelf()) {
        ui->SetActive(false);
        OnHide.Invoke();
    } else if (guides.empty()) {
        OnHide.Invoke();
    }
    holdsPause_ = false;
    if (level) {
        level->ResumeGame();
        VirtualCamera* active =
            level->cameraBrain ? level->cameraBrain->ActiveVirtualCamera() : nullptr;
        if (level->mainCam && active)
            level->mainCam->SetPriority(active->Priority() + 1);
    }
    isActive = false;
}

Routine GuiadanceController::ShowGuide(float waitForStart) {
    Guide* head = Head();
    if (!head) {
        Release();
        co_return;
    }
    if (head->RawMaterialCount > 0) {
        const GameDataController* data = GameDataController::Instance.get();
        const int32_t held = data ? data->GameData.GetMaterialCount(head->materialTypeForShow) : 0;
        if (held < head->RawMaterialCount) {
            // Right after a dismissal play is still paused and the last panel still up:
            // waiting like that would freeze the game with nothing to tap. The guide waits
            // at the head with play running; the per-frame check shows it once it can.
            if (isActive)
                Release();
            co_return;
        }
    }
    isActive = true;
    const uint64_t serial = headSerial_;

    if (waitForStart > 0) {
        co_await WaitForSeconds{waitForStart};
        if (!GatesOpen()) {
            isActive = false;
            co_return;
        }
        if (serial != headSerial_)
            co_return;
        head = Head();
        if (!head) {
            Release();
            co_return;
        }
    }

    LevelController* level = LevelController::instance.get();
    if (head->Arrow) {
        head->Arrow->SetActive(true);
        // Once only: HideArrow takes one entry off, and a second would keep the worker's
        // pointer on an arrow already hidden (an item queued again shows the same arrow).
        if (PlayerController* worker = level ? level->playerController.get() : nullptr) {
            const auto& missions = worker->waitingMissions;
            if (std::find(missions.begin(), missions.end(), head->Arrow) == missions.end())
                worker->AddWaitingMission(head->Arrow.get(), true);
        }
    }
    if (level && level->playing) {
        level->PauseGame();
        holdsPause_ = true;
    }

    if (Ref<tw::VirtualCamera> closeUp = head->VirtualCamera) {
        const VirtualCamera* active =
            level && level->cameraBrain ? level->cameraBrain->ActiveVirtualCamera() : nullptr;
        const int activePriority = active
                                       ? active->Priority()
                                       : (level && level->mainCam ? level->mainCam->Priority() : 0);
        if (closeUp->Priority() != activePriority) {
            closeUp->gameObject().SetActive(true);
            closeUp->SetPriority(activePriority + 1);
            co_await WaitForSeconds{1};
            if (serial != headSerial_)
                co_return;
            head = Head();
            if (!head)
                co_return;
        }
    }

    if (head->DurationNew > 0)
        StartCoroutine(GetNextGuide(head->DurationNew));
    waitTapToScreen = head->DurationNew <= 0;

    while (wordIndex < wordCount && serial == headSerial_) {
        ShowGuideUI();
        co_await WaitForSeconds{0.02f};
    }
}

Routine GuiadanceController::GetNextGuide(float waits) {
    const uint64_t serial = headSerial_;
    co_await WaitForSeconds{waits};
    // Only the guide this timer was started for; one dismissed by other means has gone.
    if (serial == headSerial_)
        GetNextGuide();
}

void GuiadanceController::GetNextGuide() {
    init = false;
    wordIndex = -1;
    headSerial_ += 1;
    if (Guide* head = Head()) {
        // Listeners may queue more guides; the queue grows behind the head.
        head->OnCompleted.Invoke();
        if (!guides.empty())
            guides.erase(guides.begin());
    }
    StartCoroutine(ShowGuide(0));
}

void GuiadanceController::ShowGuideUI() {
    const Guide* head = Head();
    if (!head) {
        wordIndex = wordCount;
        return;
    }
    if (ui) {
        if (!ui->activeSelf() && head->ShowUI) {
            OnShow.Invoke();
            ui->SetActive(true);
        } else if (ui->activeSelf() && !head->ShowUI) {
            ui->SetActive(false);
        }
    }
    if (head->Description.empty()) {
        wordIndex = wordCount;
        return;
    }
    if (!init) {
        wordCount = 0;
        wordIndex = 0;
        init = true;
        showAll = false;
    }
    if (title)
        title->text = std::string(Guide::Title);
    if (!showAll) {
        wordCount = Utf16Length(head->Description);
        if (desc)
            desc->text = Utf16Prefix(head->Description, wordIndex + 1);
        wordIndex += 1;
        return;
    }
    if (desc)
        desc->text = head->Description;
    wordIndex = wordCount;
}

void GuiadanceController::LateUpdate() {
    TapCheck();
    if (GameObject* hint = tapHint.get()) {
        const bool waiting =
            isActive && waitTapToScreen && wordIndex == wordCount && ui && ui->activeSelf();
        if (hint->activeSelf() != waiting)
            hint->SetActive(waiting);
    }
}

void GuiadanceController::OnDisable() {
    if (!enabled())
        return;  // only the component was switched off: its sequences still run
    // The object went (a scene change takes the HUD, the level controller stays) and its
    // sequences with it. Play must not stay paused behind a guide nobody shows any more;
    // the guide stays at the head and shows again from its start once the queue is back.
    headSerial_ += 1;
    isActive = false;
    init = false;
    wordIndex = -1;
    if (holdsPause_) {
        holdsPause_ = false;
        if (LevelController* level = LevelController::instance.get())
            level->ResumeGame();
    }
}

void GuiadanceController::TapCheck() {
    const bool tapped = world().System<Input>().GetMouseButtonDown(0);
    if (isActive) {
        if (tapped && wordIndex == wordCount && waitTapToScreen)
            GetNextGuide();
        if (isActive && tapped && wordIndex > 1 && init && !showAll)
            showAll = true;
        if (isActive)
            return;
    }
    if (!guides.empty() && GatesOpen())
        StartCoroutine(ShowGuide(0));
}

}  // namespace tw
