// The level's one guidance queue: shows one guide at a time with play paused, an optional
// close-up and goal arrow, text typed one code unit every 0.02 s, and moves on after the
// guide's time or on a tap. When the queue runs dry play resumes and the main camera wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/guidance/GuidanceItemController.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/scene/Reflect.h"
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
        Guide* get() const;
    };

    // --- Level data ---------------------------------------------------------------------
    /// The guidance panel on the HUD.
    Ref<GameObject> ui;
    Ref<Text> title;
    Ref<Text> desc;
    /// Optional: shown while the guide on screen waits for a tap and its text is complete,
    /// so the player knows the game is not stuck.
    Ref<GameObject> tapHint;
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

    static void Reflect(TypeBuilder<GuiadanceController>& t);

protected:
    void LateUpdate() override;
    void OnDisable() override;

private:
    Routine ShowGuide(float waitForStart);
    Routine GetNextGuide(float waits);
    void ShowGuideUI();
    /// The taps, after all per-frame work; starts a waiting guide once play runs.
    void TapCheck();
    /// Hides the panel, resumes play and hands the view back to the main camera.
    void Release();
    /// The level's play gate and the worker's own.
    bool GatesOpen() const;

    // This queue closed the play gate and has not opened it again.
    bool holdsPause_ = false;
    // Counts dismissals, so a typing loop or a timer of a guide that has gone stops.
    uint64_t headSerial_ = 0;
};

}  // namespace tw
