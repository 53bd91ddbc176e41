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
    t.Field("replayButton", &GuiadanceController::replayButton);
    t.Field("OnShow", &GuiadanceController::OnShow);
    t.Field("OnHide", &GuiadanceController::OnHide);
    t.Method("GetNextGuide",
             static_cast<void (GuiadanceController::*)()>(&GuiadanceController::GetNextGuide));
    t.Method("ShowLastGuide", &GuiadanceController::ShowLastGuide);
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
    // Play that a step guide gave back, or that something else paused since, is not ours.
    if (holdsPause_ && level)
        level->ResumeGame();
    holdsPause_ = false;
    stepping_ = false;
    MainCameraBack();
    isActive = false;
}

void GuiadanceController::MainCameraBack() {
    LevelController* level = LevelController::instance.get();
    VirtualCamera* active =
        level && level->cameraBrain ? level->cameraBrain->ActiveVirtualCamera() : nullptr;
    if (level && level->mainCam && active && active != level->mainCam.get())
        level->mainCam->SetPriority(active->Priority() + 1);
}

void GuiadanceController::PassOver() {
    const QueuedGuide last = lastGuide_;  // never on screen: nothing to read again
    GetNextGuide();
    lastGuide_ = last;
}

bool GuiadanceController::StepDone(const Guide& head, bool shown) const {
    if (head.StepMaterialCount > 0) {
        const GameDataController* data = GameDataController::Instance.get();
        if (data &&
            data->GameData.GetMaterialCount(head.materialTypeForStep) >= head.StepMaterialCount)
            return true;
    }
    // An arrow is hidden until its guide shows it; hidden after that, its goal was reached.
    return shown && head.Arrow && !head.Arrow->activeSelf();
}

Routine GuiadanceController::ShowGuide(float waitForStart) {
    Guide* head = Head();
    // A step already done needs no guide; what hangs on its dismissal still happens.
    if (head && !guides.front().replay && head->StayForStep && StepDone(*head, false)) {
        PassOver();
        co_return;
    }
    if (!head) {
        Release();
        co_return;
    }
    const bool replay = guides.front().replay;
    if (head->RawMaterialCount > 0 && !replay) {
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
    // After a step guide play runs: the next guide waits, like a newly queued one, until
    // nothing else holds play (a close-up of something just bought).
    if (!holdsPause_ && !GatesOpen()) {
        if (isActive)
            Release();
        co_return;
    }
    isActive = true;
    stepping_ = false;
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
        if (!guides.front().replay && head->StayForStep && StepDone(*head, false)) {
            PassOver();
            co_return;
        }
    }

    LevelController* level = LevelController::instance.get();
    if (head->Arrow && !replay) {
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

    if (Ref<tw::VirtualCamera> closeUp = replay ? Ref<tw::VirtualCamera>() : head->VirtualCamera) {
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

    waitTapToScreen = replay || (head->DurationNew <= 0 && !head->StayForStep);

    // One code unit per 0.02 s of game time: a 0.02 s wait lasts two frames at 60 frames a
    // second, so each resume types every unit that has come due since the typing began.
    const double typingStart = world().time();
    int32_t steps = 0;
    while (wordIndex < wordCount && serial == headSerial_) {
        const auto due = 1 + static_cast<int32_t>((world().time() - typingStart) / 0.02 + 1e-3);
        for (; steps < due && wordIndex < wordCount; ++steps)
            ShowGuideUI();
        if (wordIndex >= wordCount)
            break;
        co_await WaitForSeconds{0.02f};
    }
    if (serial != headSerial_)
        co_return;
    if (Guide* typed = Head())
        TextComplete(*typed);
}

void GuiadanceController::TextComplete(const Guide& head) {
    if (guides.front().replay)
        return;
    if (head.StayForStep) {
        // The player reads the whole text with play paused, then does what it says with the
        // panel still up and the camera back on the worker.
        stepping_ = true;
        stepSince_ = world().time();
        MainCameraBack();
        if (holdsPause_)
            StartCoroutine(ResumeWhenViewIsBack());
        return;
    }
    // Counted from the complete text, so a timed guide is never taken away half-typed.
    if (head.DurationNew > 0)
        StartCoroutine(GetNextGuide(head.DurationNew));
}

Routine GuiadanceController::ResumeWhenViewIsBack() {
    // Walking while the view still glides back from a close-up leaves the worker off-centre
    // under a wider view; play waits for the view, at most one blend.
    const uint64_t serial = headSerial_;
    const double since = world().time();
    for (;;) {
        LevelController* level = LevelController::instance.get();
        const CameraBrain* brain = level ? level->cameraBrain.get() : nullptr;
        if (!brain || !brain->IsBlending() || world().time() - since >= brain->blendDuration)
            break;
        co_await NextFrame{};
        if (serial != headSerial_ || !holdsPause_)
            co_return;  // dismissed meanwhile: whatever took over holds or gave back play
    }
    if (holdsPause_) {
        holdsPause_ = false;
        if (LevelController* level = LevelController::instance.get())
            level->ResumeGame();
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
    stepping_ = false;
    if (Guide* head = Head()) {
        const QueuedGuide gone = guides.front();
        if (!gone.replay) {
            if (!head->Description.empty())
                lastGuide_ = gone;
            // Listeners may queue more guides; the queue grows behind the head.
            head->OnCompleted.Invoke();
        }
        if (!guides.empty())
            guides.erase(guides.begin());
        if (GuidanceItemController* item = gone.item.get();
            item && !gone.replay && gone.index + 1 == item->guides.size())
            item->LastGuideDismissed();
    }
    // After a step guide play runs: the next one takes its own start delay, as a guide
    // queued onto an idle queue does, so what the last step opened appears with play running
    // (a pad the worker already stands on sees him arrive).
    const Guide* next = holdsPause_ ? nullptr : Head();
    if (next && next->WaitForStart > 0 && ui && ui->activeSelf()) {
        ui->SetActive(false);
        OnHide.Invoke();
    }
    StartCoroutine(ShowGuide(next ? next->WaitForStart : 0));
}

void GuiadanceController::ShowLastGuide() {
    // One at a time: a replay waiting for play to run (a close-up elsewhere) is not doubled.
    if (isActive || !lastGuide_.get() || (!guides.empty() && guides.front().replay))
        return;
    QueuedGuide again = lastGuide_;
    again.replay = true;
    guides.insert(guides.begin(), again);
    StartCoroutine(ShowGuide(0));
}

std::optional<GuiadanceController::OnScreen> GuiadanceController::Shown() const {
    if (!isActive || !init || guides.empty() || !ui || !ui->activeInHierarchy() || !desc)
        return std::nullopt;
    const Guide* head = guides.front().get();
    if (!head || head->Description.empty())
        return std::nullopt;
    return OnScreen{Guide::Title, head->Description, Utf8Characters(desc->text)};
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

bool GuiadanceController::Tapped(const RectTransform* rect, bool& pressed) const {
    const Input& input = world().System<Input>();
    const Vec2 at(input.mousePosition());
    const bool inside = !rect || rect->ScreenRect().Contains(at);
    if (input.GetMouseButtonDown(0))
        pressed = inside;
    if (!input.GetMouseButtonUp(0))
        return false;
    const bool tap = pressed && inside;
    pressed = false;
    return tap;
}

void GuiadanceController::LateUpdate() {
    TapCheck();
    if (GameObject* hint = tapHint.get()) {
        const bool waiting = isActive && (waitTapToScreen || stepping_) && wordIndex == wordCount &&
                             ui && ui->activeSelf();
        if (hint->activeSelf() != waiting)
            hint->SetActive(waiting);
    }
    if (RectTransform* button = replayButton.get()) {
        GameObject& object = button->gameObject();
        if (object.activeSelf() && Tapped(button, replayPressed_))
            ShowLastGuide();
        const bool offered = !isActive && HasLastGuide();
        if (!offered)
            replayPressed_ = false;
        if (object.activeSelf() != offered)
            object.SetActive(offered);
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
    stepping_ = false;
    if (!guides.empty() && guides.front().replay)
        guides.erase(guides.begin());
    if (holdsPause_) {
        holdsPause_ = false;
        if (LevelController* level = LevelController::instance.get())
            level->ResumeGame();
    }
}

void GuiadanceController::TapCheck() {
    const bool tapped = world().System<Input>().GetMouseButtonDown(0);
    if (isActive && stepping_) {
        // Play runs: a press is the player walking, so only a tap on the panel dismisses.
        const RectTransform* panel = ui ? ui->GetComponent<RectTransform>() : nullptr;
        const bool panelTap = Tapped(panel, panelPressed_);
        const Guide* head = Head();
        // A step done while the text was typed still leaves the whole text up to be read.
        const bool read = world().time() - stepSince_ >= kReadSeconds;
        if (!head || panelTap || (read && StepDone(*head, true)))
            GetNextGuide();
        return;
    }
    panelPressed_ = false;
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
