// A guidance item: an ordered list of guides that a scene event queues on the level's
// guidance queue (ShowGuide has no caller in the game's code). An item with a run-once guide
// is recorded in the game record the moment it is queued and is never queued again.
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
        /// Above 0: dismissed by itself this many seconds after it starts; else by a tap.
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

        /// The panel's title, the same for every guide.
        static constexpr std::string_view Title = "Vizu Ridoz";

        static void Reflect(RecordBuilder<Guide>& r);
    };

    // --- Level data ---------------------------------------------------------------------
    /// Stable identity; a new GUID at load when empty.
    std::string objectId;
    /// In showing order.
    std::vector<Guide> guides;

    /// Queues this item's guides on the level's guidance queue (run-once items only once
    /// per saved game). Reached through scene events.
    void ShowGuide();
    /// Gives the item a new GUID objectId if it has none.
    void SetKey();
    /// The id the game record keeps for a completed run-once item: "guidance-" + objectId.
    /// Read it through here rather than from objectId: it is right even before Awake.
    std::string CompletionId() const;
    /// The id an item without one gets: a GUID-formed hash of its scene path.
    static std::string IdFromPath(std::string_view path);
    /// True if any guide runs once.
    bool RunsOnce() const;
    /// Queued in this run and its last guide not dismissed yet. A run-once item is recorded
    /// as done the moment it is queued, so what it blocks must also ask this.
    bool Showing() const { return showing_; }

    static void Reflect(TypeBuilder<GuidanceItemController>& t);

protected:
    void Awake() override;
    void OnEnable() override;

private:
    bool showing_ = false;
    bool listening_ = false;  // the last guide's completion clears showing_
};

}  // namespace tw
