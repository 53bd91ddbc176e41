// The HUD's settings button: a tap opens a small panel with two switches, sound and
// vibration. The choices live in the game record (SoundOff, HapticOff), so they hold across
// restarts, and are handed to the world's audio and haptics as soon as the HUD starts.
// A tap is a press and a release inside the same element; a tap does not drag, so the
// worker's joystick stays where it is.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace tw {

class SettingsController : public Component {
public:
    // --- Level data ------------------------------------------------------------------------
    /// The button that opens and closes the panel.
    Ref<RectTransform> button;
    /// Shown while open.
    Ref<GameObject> panel;
    Ref<RectTransform> soundSwitch;
    Ref<RectTransform> hapticSwitch;
    /// Labels that read the current choice.
    Ref<Text> soundText;
    Ref<Text> hapticText;
    std::string soundOnText = "Sound: on";
    std::string soundOffText = "Sound: off";
    std::string hapticOnText = "Vibration: on";
    std::string hapticOffText = "Vibration: off";

    /// Opens or closes the panel. Registered for scene events.
    void TogglePanel();
    /// Flips the game record's SoundOff, saves it and applies it.
    void ToggleSound();
    /// Flips the game record's HapticOff, saves it and applies it.
    void ToggleHaptic();
    /// Hands the record's choices to audio and haptics and updates the labels.
    void Apply();

    static void Reflect(TypeBuilder<SettingsController>& t);

protected:
    void Start() override;
    void Update() override;

private:
    enum class Target { None, Button, Sound, Haptic };
    Target Under(Vec2 screen) const;

    Target pressed_ = Target::None;
};

}  // namespace tw
