// The HUD: one counter per displayed material and, while the worker digs, the work panel
// with its progress bar and percentage. Also the usual way to change the ledger:
// AddMaterial changes the count, punches the counter and saves the game record. Sits on
// the level controller's object.
#pragma once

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
        static void Reflect(RecordBuilder<UIMaterials>& b);
    };

    /// The work panel's bar, fill 0..1; the panel is the object two levels above it.
    Ref<Image> workFill;
    Ref<Text> workText;
    std::vector<UIMaterials> uiMaterials;

    /// With `init`: empties the work bar and refills every counter from the ledger. Else
    /// refreshes and punches the first counter showing `type` (none: nothing to refresh).
    /// Always saves the game record.
    void SetUI(const RawMaterial* type, bool init);
    /// Adds `amount` (may be negative) of `type` to the ledger, then SetUI(type, false).
    void AddMaterial(const RawMaterial* type, int32_t amount);
    /// Icon of the first counter showing `material`, or null when none does.
    GameObject* GetIconPosition(const RawMaterial* material) const;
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
    int32_t CountOf(const RawMaterial& material) const;
};

}  // namespace tw
