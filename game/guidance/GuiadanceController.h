// The level's one guidance queue: shows one guide at a time with play paused, an optional
// close-up and goal arrow, text typed one code unit every 0.02 s. A guide's text is always
// typed in full before it can go: then it moves on after the guide's time, on a tap, or,
// for a guide that stays for its step, with play running until the step is done or the
// panel is tapped. When the queue runs dry play resumes and the main camera wins. The last
// guide shown can be read again from a HUD button.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "game/guidance/GuidanceItemController.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace tw {

class GuiadanceController : public Component {
public:
    using Guide = GuidanceItemController::Guide;

    /// A queued guide stays the item's own (listeners added to it later still hear its
    /// OnCompleted); a guide whose item is gone is dropped from the queue.
    struct QueuedGuide {
        Ref<GuidanceItemController> item;
        size_t index = 0;
        /// Shown again from the HUD button: its text only, dismissed by a tap; no arrow,
        /// close-up, step or OnCompleted.
        bool replay = false;
        Guide* get() const;
    };

    /// What the panel shows of the head guide; valid for the frame it is read in.
    struct OnScreen {
        std::string_view title;
        /// The guide's whole text.
        std::string_view text;
        /// Characters (code points) of `text` on the panel so far.
        int32_t typed = 0;
    };

    // --- Level data ---------------------------------------------------------------------
    /// The guidance panel on the HUD.
    Ref<GameObject> ui;
    Ref<Text> title;
    Ref<Text> desc;
    /// Optional: shown while the guide on screen waits for a tap and its text is complete,
    /// so the player knows the game is not stuck.
    Ref<GameObject> tapHint;
    /// Optional HUD button that shows the last guide again; shown while no guide is on
    /// screen and there is one to show. A tap is a press and a release inside it.
    Ref<RectTransform> replayButton;
    Event OnShow;
    Event OnHide;

    // --- Run time -----------------------------------------------------------------------
    /// The queue; the head is the guide being shown.
    std::vector<QueuedGuide> guides;
    /// A guide is being shown (or waiting out its start delay).
    bool isActive = false;
    /// The typing of the head's text has begun.
    bool init = false;
    /// Length of the head's text in UTF-16 code units.
    int32_t wordCount = 0;
    /// Code units typed so far; -1 for a new head.
    int32_t wordIndex = -1;
    /// A tap asked for the whole text at once.
    bool showAll = false;
    /// The head is dismissed by a tap.
    bool waitTapToScreen = false;

    /// Appends every guide of `item`. Unless a guide is showing already (it then follows in
    /// turn), starts showing after the first guide's WaitForStart.
    void AddGuideToQueue(GuidanceItemController& item);
    /// Dismisses the head guide and starts showing the next.
    void GetNextGuide();
    /// The guide being shown, or null; drops guides whose item has gone.
    Guide* Head();
    /// Shows the last dismissed guide's text again, if there is one and no guide is on
    /// screen. Registered for scene events.
    void ShowLastGuide();
    /// True if ShowLastGuide has a guide to show.
    bool HasLastGuide() const { return lastGuide_.get() != nullptr; }
    /// The guide on the panel, or nothing while no guide's text is up (the start delay, the
    /// close-up's wait, an empty queue, a guide without panel or text).
    std::optional<OnScreen> Shown() const;
    /// The head guide's text is complete and it waits, with play running, for its step.
    bool WaitingForStep() const { return stepping_; }

    static void Reflect(TypeBuilder<GuiadanceController>& t);

protected:
    void LateUpdate() override;
    void OnDisable() override;

private:
    Routine ShowGuide(float waitForStart);
    Routine GetNextGuide(float waits);
    Routine ResumeWhenViewIsBack();
    void ShowGuideUI();
    /// The taps, after all per-frame work; starts a waiting guide once play runs.
    void TapCheck();
    /// Hides the panel, resumes play and hands the view back to the main camera.
    void Release();
    /// The level's play gate and the worker's own.
    bool GatesOpen() const;
    /// The head's text is complete: starts its timer, or gives play back for its step.
    void TextComplete(const Guide& head);
    /// A step guide's step is done (its arrow hidden, its ledger count reached).
    bool StepDone(const Guide& head, bool shown) const;
    /// The main camera one above the active close-up, so the view goes back to the worker.
    void MainCameraBack();
    /// Dismisses a head guide that was never on screen (its step was done before).
    void PassOver();
    /// A press and a release inside `rect`'s screen rectangle; `pressed` keeps the press.
    bool Tapped(const RectTransform* rect, bool& pressed) const;

    // This queue closed the play gate and has not opened it again.
    bool holdsPause_ = false;
    // Counts dismissals, so a typing loop or a timer of a guide that has gone stops.
    uint64_t headSerial_ = 0;
    // The head's text is complete and play runs for its step, since stepSince_ (game time).
    bool stepping_ = false;
    double stepSince_ = 0;
    // Least time a step guide's whole text stays up, seconds, however soon its step is done.
    static constexpr double kReadSeconds = 1.5;
    // Presses that began on the panel and on the replay button.
    bool panelPressed_ = false;
    bool replayPressed_ = false;
    // The last guide dismissed (not a replay), for ShowLastGuide.
    QueuedGuide lastGuide_;
};

}  // namespace tw
