// The payment area of a locked object: a trigger volume below the object's unlockable.
// While the worker stands inside and the game plays, it moves coins and materials from
// the ledger into the unlockable's paid amounts, one price entry a frame in price-list
// order, fast enough to pay a whole price in about `unlockDuration` seconds; the price tags
// count down, a ring empties as the price is paid, icons fly from the worker to the tags,
// and the object opens when everything is paid. Paid amounts survive leaving, so a price
// can be paid over several visits.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/SpriteRenderer.h"
#include "platform/ui/Text.h"

namespace tw {

class PlayerController;
class UnlockableController;
struct RawMaterial;

class UnlockController : public Component {
public:
    // --- Level data ---------------------------------------------------------------------
    /// Tag i shows what is still to pay of price entry i.
    std::vector<Ref<Text>> priceTexts;
    /// Icon i shows the material of price entry i.
    std::vector<Ref<SpriteRenderer>> rawMaterialIcons;
    /// Radial progress: its material's integer "_Arc2" is the part still to pay, in degrees
    /// (360 nothing paid, 0 all paid).
    Ref<SpriteRenderer> fillSprite;
    /// A flow icon; its first child's first child carries an Image.
    const Template* materialFlowUi = nullptr;
    /// Seconds in which a whole price is paid.
    float unlockDuration = 1;
    /// A flow icon goes out on every feedbackStep-th payment step (1 or more).
    int32_t feedbackStep = 3;

    // --- Run time -----------------------------------------------------------------------
    /// The unlockable among the ancestors, found at creation.
    Ref<UnlockableController> unlockableController;
    /// The worker, found at the first frame.
    Ref<PlayerController> player;
    /// Countdown before the first payment of a visit.
    float waitForUnlock = 1;
    /// The shared flow feedback has been played this frame.
    bool feedbackPlaying = false;
    /// The worker is inside the trigger volume.
    bool inArea = false;
    /// Payment steps so far; never reset, so the icon rhythm runs on across visits.
    int32_t currentFeedbackStep = 0;

    /// One frame of paying (Update calls it while the worker is inside and play runs).
    void PaymentProcess();
    /// Sends an icon of `sprite` from the worker to `flowPoint` (world position).
    void CreateFlowIcon(const Sprite* sprite, Vec3 flowPoint);
    /// Shows on every tag what is still to pay, and every entry's material icon.
    void FillTags();

    /// The payment step of one frame: `materialCount` / ((duration / entries) / frame time)
    /// in 32-bit floats, truncated, and never below 1.
    static int32_t PaymentStep(int32_t materialCount, float duration, int32_t entries,
                               float frameTime);

    static void Reflect(TypeBuilder<UnlockController>& t);

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    Routine FeedbackControl();
};

}  // namespace tw
