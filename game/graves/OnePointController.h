// A floating marker: the plus sign, amount and material icon that rise where the worker
// earned something. It also carries the credit: the amount enters the ledger when the
// marker's animation ends, after the rise or after the icon's flight to its HUD counter.
// Spawned from a template by the earning part, which starts ShowPoint on its own component.
#pragma once

#include "game/state/RawMaterial.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/Ease.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace tw {

class OnePointController : public Component {
public:
    /// Shown after the plus sign; credited after a flight.
    int32_t point = 1;
    /// Rise offset; only y is used, and it becomes the rise target when the marker starts.
    Vec3 animationDirection{0, 1, 0};
    /// Duration of the rise, seconds.
    float animationDuration = 0.5f;
    Ease easeSettings = Ease::OutQuad;
    Ref<Text> text;
    /// The material icon; this is what flies to the HUD.
    Ref<Image> image;
    /// The HUD counter icon to fly to.
    Ref<GameObject> moveTarget;
    /// Credited after a flight.
    const RawMaterial* material = nullptr;
    bool moveStarted = false;
    /// After rising: true flies the icon to its counter and credits after the flight;
    /// false credits right after the rise.
    bool MovingToUI = false;
    /// Raised once, right after the amount has gone to the ledger.
    Event OnCredited;

    /// The marker's sequence; the caller starts it on its own component. `pos` is a world
    /// position; `amount` is credited when the marker does not fly.
    Routine ShowPoint(const RawMaterial* type, Vec3 pos, int32_t amount);

    /// True once the marker has credited (it is removed at the end of that frame).
    bool credited() const { return credited_; }

    static void Reflect(TypeBuilder<OnePointController>& t);

protected:
    void Update() override;

private:
    Routine Flight();
    void Credit(const RawMaterial* type, int32_t amount);
    Vec3 FlightTarget() const;

    bool credited_ = false;
};

}  // namespace tw
