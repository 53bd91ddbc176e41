/*
 * Turns taps on the settings button and its panel into saved choices and hands them to the audio,
 * haptics and render systems. Update remembers the element under a press and acts if the release
 * lands on the same one. A switch changes its stored value, saves it, then calls Apply, which sets
 * the systems and labels. Sound and vibration are stored in the shared game record, shadows in
 * settings_, which Start loads before its first Apply.
 */
#include "game/flow/SettingsController.h"

#include <cstdio>

#include "game/flow/GameDataController.h"
#include "platform/feedback/Audio.h"
#include "platform/feedback/Haptics.h"
#include "platform/gfx/RenderSettings.h"
#include "platform/input/Input.h"
#include "platform/storage/Storage.h"

namespace tw {

void SettingsController::Reflect(TypeBuilder<SettingsController>& t) {
    t.Field("button", &SettingsController::button);
    t.Field("panel", &SettingsController::panel);
    t.Field("soundSwitch", &SettingsController::soundSwitch);
    t.Field("hapticSwitch", &SettingsController::hapticSwitch);
    t.Field("shadowSwitch", &SettingsController::shadowSwitch);
    t.Field("soundText", &SettingsController::soundText);
    t.Field("hapticText", &SettingsController::hapticText);
    t.Field("shadowText", &SettingsController::shadowText);
    t.Field("soundOnText", &SettingsController::soundOnText);
    t.Field("soundOffText", &SettingsController::soundOffText);
    t.Field("hapticOnText", &SettingsController::hapticOnText);
    t.Field("hapticOffText", &SettingsController::hapticOffText);
    t.Field("shadowOnText", &SettingsController::shadowOnText);
    t.Field("shadowOffText", &SettingsController::shadowOffText);
    t.Method("TogglePanel", &SettingsController::TogglePanel);
    t.Method("ToggleSound", &SettingsController::ToggleSound);
    t.Method("ToggleHaptic", &SettingsController::ToggleHaptic);
    t.Method("ToggleShadows", &SettingsController::ToggleShadows);
}
TW_REGISTER_COMPONENT(SettingsController)

void SettingsController::Start() {
    if (panel)
        panel->SetActive(false);
    LoadSettings();
    Apply();
}

void SettingsController::LoadSettings() {
    Storage& storage = world().System<Storage>();
    SaveFile file = storage.Load(PlayerSettings::kSaveName);
    // Defaults come first, so any path below that does not decode a file leaves a complete set of
    // settings.
    settings_ = PlayerSettings{};
    if (file.state == SaveFile::State::Read) {
        auto read = DecodePlayerSettings(file.bytes);
        if (read) {
            settings_ = read.value();
            return;
        }
        // Bytes that were read but do not decode are treated like a file storage itself rejected:
        // both go to Reject, and the defaults stay.
        storage.Reject(PlayerSettings::kSaveName, read.error());
    } else if (file.state == SaveFile::State::Rejected) {
        storage.Reject(PlayerSettings::kSaveName, file.error);
    }
}

SettingsController::Target SettingsController::Under(Vec2 screen) const {
    auto inside = [&](const Ref<RectTransform>& r) {
        return r && r->gameObject().activeInHierarchy() && r->ScreenRect().Contains(screen);
    };
    // Switches are tested before the button, so an open panel wins where they overlap; a closed
    // panel's switches are never hit.
    const bool open = panel && panel->activeInHierarchy();
    if (open && inside(soundSwitch))
        return Target::Sound;
    if (open && inside(hapticSwitch))
        return Target::Haptic;
    if (open && inside(shadowSwitch))
        return Target::Shadows;
    if (inside(button))
        return Target::Button;
    return Target::None;
}

void SettingsController::Update() {
    const Input& input = world().System<Input>();
    const Vec2 at(input.mousePosition());
    // Stored before the release test below, so a press and release seen in the same frame still
    // count as a tap.
    if (input.GetMouseButtonDown(0))
        pressed_ = Under(at);
    if (!input.GetMouseButtonUp(0))
        return;
    const Target released = Under(at);
    const Target pressed = pressed_;
    // Cleared before acting, so one press yields at most one action. When press and release both
    // hit nothing, the two are equal and the None case ends it.
    pressed_ = Target::None;
    if (released != pressed)
        return;
    switch (released) {
        case Target::Button:
            TogglePanel();
            break;
        case Target::Sound:
            ToggleSound();
            break;
        case Target::Haptic:
            ToggleHaptic();
            break;
        case Target::Shadows:
            ToggleShadows();
            break;
        case Target::None:
            break;
    }
}

void SettingsController::TogglePanel() {
    if (panel)
        panel->SetActive(!panel->activeSelf());
}

void SettingsController::ToggleSound() {
    // Without a record there is nowhere to keep the choice, so nothing flips.
    GameDataController* data = GameDataController::Instance.get();
    if (!data)
        return;
    data->GameData.SoundOff = !data->GameData.SoundOff;
    data->SaveGame();
    Apply();
}

void SettingsController::ToggleHaptic() {
    GameDataController* data = GameDataController::Instance.get();
    if (!data)
        return;
    data->GameData.HapticOff = !data->GameData.HapticOff;
    data->SaveGame();
    Apply();
}

void SettingsController::ToggleShadows() {
    RenderSettings& picture = world().System<RenderSettings>();
    // From here on the player's choice rules, also in a run started with --shadows.
    picture.shadowsFromCommandLine = false;
    // Taken from the current picture, not by flipping the saved value, since a command-line choice
    // can make the two differ. With shadows showing, ShadowsOff becomes true and Apply then turns
    // them off.
    settings_.ShadowsOff = picture.shadows;
    // A failed save is only reported; the new choice still applies for this run.
    if (Status s = world().System<Storage>().Save(PlayerSettings::kSaveName,
                                                  EncodePlayerSettings(settings_));
        !s)
        std::fprintf(stderr, "tombwright: %s\n", s.error().c_str());
    Apply();
}

void SettingsController::Apply() {
    const GameDataController* data = GameDataController::Instance.get();
    // With no record both read false, so neither system is muted and the labels show the "on"
    // texts.
    const bool soundOff = data && data->GameData.SoundOff;
    const bool hapticOff = data && data->GameData.HapticOff;
    world().System<Audio>().SetMuted(soundOff);
    world().System<Haptics>().SetMuted(hapticOff);
    if (soundText)
        soundText->text = soundOff ? soundOffText : soundOnText;
    if (hapticText)
        hapticText->text = hapticOff ? hapticOffText : hapticOnText;
    RenderSettings& picture = world().System<RenderSettings>();
    // While the command line rules, the saved choice is not applied; the label below reads the
    // picture's actual state, so it still matches.
    if (!picture.shadowsFromCommandLine)
        picture.shadows = !settings_.ShadowsOff;
    if (shadowText)
        shadowText->text = picture.shadows ? shadowOnText : shadowOffText;
}

}  // namespace tw
