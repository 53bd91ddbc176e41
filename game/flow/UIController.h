// The HUD: one counter per displayed material and, while the worker digs, the work panel
// with its progress bar and percentage. Also the usual way to change the ledger:
// AddMaterial changes the count, punches the counter and saves the game record. Sits on
// the level controller's object.
//
// Counters read the ledger every frame, so a count changed by any part of the game shows at
// once. A counter on a plate appears once its material is held and takes the next free place
// in the rows of plates, in list order; one without a plate is always shown where it stands.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/state/RawMaterial.h"
#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace tw {

class UIController : public Component {
public:
    /// One counter: matched to materials by the identity of the definition asset.
    struct UIMaterials {
        const RawMaterial* type = nullptr;
        Ref<Text> text;
        /// The counter's icon (an object with an Image); punched, and where flying icons aim.
        Ref<GameObject> Icon;
        /// The counter's backing plate (a RectTransform hung from the canvas's top-left), which
        /// holds its icon and number. Hidden until the material is held, then laid out in
        /// the rows of counters. None: the counter is always shown where the level puts it.
        Ref<GameObject> plate;
        /// Shown at a zero count too (the coins, which the first guide asks for).
        bool showAtZero = false;
        /// Shown only once the count rises above what the first refresh found.
        bool waitsForGain = false;

        /// Run time: the material has been held since the game started (its plate stays).
        bool held = false;
        /// Run time: the count the text shows; refreshed when the ledger differs.
        int32_t shown = 0;
        bool shownValid = false;
        /// Run time: the count at the first refresh, for waitsForGain.
        std::optional<int32_t> startCount;

        static void Reflect(RecordBuilder<UIMaterials>& b);
    };

    /// The work panel's bar, fill 0..1; the panel is the object two levels above it.
    Ref<Image> workFill;
    Ref<Text> workText;
    /// The counters. Left empty by the scene: every MaterialCounter of the scene, in tree
    /// order, inactive ones included (a plate waits hidden until its material is held).
    std::vector<UIMaterials> uiMaterials;
    /// Plates of shown counters, in rows from the canvas's top-left: the first plate's
    /// top-left corner, the step to the next plate in a row (x) and to the next row (y), in
    /// canvas units, and how many plates make a row.
    Vec2 counterOrigin{24, -24};
    Vec2 counterStep{250, -104};
    int32_t countersPerRow = 3;

    /// With `init`: empties the work bar and refills every counter from the ledger. Else
    /// refreshes and punches the first counter showing `type` (none: nothing to refresh).
    /// Always saves the game record.
    void SetUI(const RawMaterial* type, bool init);
    /// Adds `amount` (may be negative) of `type` to the ledger, then SetUI(type, false).
    void AddMaterial(const RawMaterial* type, int32_t amount);
    /// Icon of the first counter showing `material`, or null when none does. Its counter is
    /// shown from now on: something is on its way to it.
    GameObject* GetIconPosition(const RawMaterial* material);
    /// Shows or hides the work panel.
    void ToggleWorkUI(bool toggle);
    /// Sets the bar to `setValue` / 100 at once, then animates it by `value` (fill units)
    /// over 0.5 s.
    void SetWorkUI(float value, float setValue);
    /// Counter text: 1500 -> "1.5k", 2500000 -> "2.5b", 999 -> "999" (point as separator).
    static std::string EditString(int32_t value);

    static void Reflect(TypeBuilder<UIController>& t);

protected:
    void Update() override;

private:
    GameObject* WorkPanel() const;
    /// Refreshes every counter's number from the ledger and places the shown plates.
    void RefreshCounters();
    /// Fills an empty counter list from the scene's MaterialCounters, once.
    void GatherCounters();

    bool gathered_ = false;
    int32_t CountOf(const RawMaterial& material) const;
};

}  // namespace tw
