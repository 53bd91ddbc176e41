// The HUD's settings button: a tap opens a small panel with three switches, sound, vibration
// and shadows. Sound and vibration live in the game record (SoundOff, HapticOff), shadows in
// the player's settings file (ShadowsOff), so they hold across restarts; they are handed to
// the world's audio, haptics and picture as soon as the HUD starts (a --shadows given on the
// command line holds for its run until the player flips the switch).
// A tap is a press and a release inside the same element; a tap does not drag, so the
// worker's joystick stays where it is.
#pragma once

#include <string>

#include "game/state/PlayerSettings.h"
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
    Ref<RectTransform> shadowSwitch;
    /// Labels that read the current choice.
    Ref<Text> soundText;
    Ref<Text> hapticText;
    Ref<Text> shadowText;
    std::string soundOnText = "Sound: on";
    std::string soundOffText = "Sound: off";
    std::string hapticOnText = "Vibration: on";
    std::string hapticOffText = "Vibration: off";
    std::string shadowOnText = "Shadows: on";
    std::string shadowOffText = "Shadows: off";

    /// Opens or closes the panel. Registered for scene events.
    void TogglePanel();
    /// Flips the game record's SoundOff, saves it and applies it.
    void ToggleSound();
    /// Flips the game record's HapticOff, saves it and applies it.
    void ToggleHaptic();
    /// Flips the shadows, saves the choice in the settings file and applies it.
    void ToggleShadows();
    /// Hands the saved choices to audio, haptics and the picture and updates the labels.
    void Apply();

    static void Reflect(TypeBuilder<SettingsController>& t);

protected:
    void Start() override;
    void Update() override;

private:
    enum class Target { None, Button, Sound, Haptic, Shadows };
    Target Under(Vec2 screen) const;
    void LoadSettings();

    Target pressed_ = Target::None;
    PlayerSettings settings_;
};

}  // namespace tw
