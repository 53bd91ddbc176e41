// A guidance item: an ordered list of guides that a scene event queues on the level's
// guidance queue (ShowGuide has no caller in the game's code). An item with a run-once guide
// is recorded in the game record once its last guide is dismissed (or, for an item whose
// guide grants something, once the grant is in the ledger), and is never queued again; a
// game closed before that shows it again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/state/MaterialType.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/scene/Reflect.h"

namespace tw {

class GuidanceItemController : public Component {
public:
    /// One message of an item, edited in the scene data.
    struct Guide {
        /// false hides the guidance panel while this guide shows.
        bool ShowUI = true;
        /// Above 0: shown only once the ledger holds this many of materialTypeForShow.
        int32_t RawMaterialCount = 0;
        MaterialType materialTypeForShow = MaterialType::Wood;
        /// Above 0: dismissed by itself this many seconds after its text is complete; else by
        /// a tap. A guide that stays for its step ignores it.
        float DurationNew = 1;
        bool RunOneTime = false;
        /// Delay before the queue starts showing (the item's first guide's value counts).
        float WaitForStart = 1;
        /// Typed out one code unit at a time; empty leaves the panel's text as it was.
        std::string Description;
        /// Pointer shown when the guide starts and handed to the worker as a goal.
        Ref<GameObject> Arrow;
        /// Close-up for this guide; may be absent.
        Ref<tw::VirtualCamera> VirtualCamera;
        /// Raised when the guide is dismissed.
        Event OnCompleted;
        /// The guide asks the player to do something: once its text is typed, play runs
        /// again (and the main camera comes back) with the panel still up, until the step is
        /// done or the player taps the panel. The step is done when the guide's Arrow is
        /// hidden (the goal it marks was reached), or, with StepMaterialCount above 0, once
        /// the ledger holds that many of materialTypeForStep; a guide whose ledger step is
        /// done before it shows is passed over (its OnCompleted still raised).
        bool StayForStep = false;
        int32_t StepMaterialCount = 0;
        MaterialType materialTypeForStep = MaterialType::Wood;

        /// The panel's title, the same for every guide.
        static constexpr std::string_view Title = "Vizu Ridoz";

        static void Reflect(RecordBuilder<Guide>& r);
    };

    // --- Level data ---------------------------------------------------------------------
    /// Stable identity; a new GUID at load when empty.
    std::string objectId;
    /// In showing order.
    std::vector<Guide> guides;
    /// A guide's OnCompleted starts a grant that reaches the ledger later (a marker in
    /// flight): the run-once record then waits for GrantRecorded instead of the last
    /// dismissal, so a game closed in between shows the item, and grants, again.
    bool waitForGrant = false;

    /// Queues this item's guides on the level's guidance queue (run-once items only once
    /// per saved game). Reached through scene events.
    void ShowGuide();
    /// Gives the item a new GUID objectId if it has none.
    void SetKey();
    /// The grant of a waitForGrant item is in the ledger: records a run-once item as done.
    /// Reached through scene events (a marker spawner's OnCredited).
    void GrantRecorded();
    /// Called by the queue when the item's last guide has been dismissed (after its
    /// OnCompleted): records a run-once item as done unless it waits for its grant.
    void LastGuideDismissed();
    /// The id the game record keeps for a completed run-once item: "guidance-" + objectId.
    /// Read it through here rather than from objectId: it is right even before Awake.
    std::string CompletionId() const;
    /// The id an item without one gets: a GUID-formed hash of its scene path.
    static std::string IdFromPath(std::string_view path);
    /// True if any guide runs once.
    bool RunsOnce() const;
    /// Queued in this run and its last guide not dismissed yet.
    bool Showing() const { return showing_; }

    static void Reflect(TypeBuilder<GuidanceItemController>& t);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    void RecordDone();

    bool showing_ = false;
};

}  // namespace tw
