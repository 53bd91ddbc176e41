#include "game/flow/SettingsController.h"

#include "game/flow/GameDataController.h"
#include "platform/feedback/Audio.h"
#include "platform/feedback/Haptics.h"
#include "platform/input/Input.h"

namespace tw {

void SettingsController::Reflect(TypeBuilder<SettingsController>& t) {
    t.Field("button", &SettingsController::button);
    t.Field("panel", &SettingsController::panel);
    t.Field("soundSwitch", &SettingsController::soundSwitch);
    t.Field("hapticSwitch", &SettingsController::hapticSwitch);
    t.Field("soundText", &SettingsController::soundText);
    t.Field("hapticText", &SettingsController::hapticText);
    t.Field("soundOnText", &SettingsController::soundOnText);
    t.Field("soundOffText", &SettingsController::soundOffText);
    t.Field("hapticOnText", &SettingsController::hapticOnText);
    t.Field("hapticOffText", &SettingsController::hapticOffText);
    t.Method("TogglePanel", &SettingsController::TogglePanel);
    t.Method("ToggleSound", &SettingsController::ToggleSound);
    t.Method("ToggleHaptic", &SettingsController::ToggleHaptic);
}
TW_REGISTER_COMPONENT(SettingsController)

void SettingsController::Start() {
    if (panel)
        panel->SetActive(false);
    Apply();
}

SettingsController::Target SettingsController::Under(Vec2 screen) const {
    auto inside = [&](const Ref<RectTransform>& r) {
        return r && r->gameObject().activeInHierarchy() && r->ScreenRect().Contains(screen);
    };
    const bool open = panel && panel->activeInHierarchy();
    if (open && inside(soundSwitch))
        return Target::Sound;
    if (open && inside(hapticSwitch))
        return Target::Haptic;
    if (inside(button))
        return Target::Button;
    return Target::None;
}

void SettingsController::Update() {
    const Input& input = world().System<Input>();
    const Vec2 at(input.mousePosition());
    if (input.GetMouseButtonDown(0))
        pressed_ = Under(at);
    if (!input.GetMouseButtonUp(0))
        return;
    const Target released = Under(at);
    const Target pressed = pressed_;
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
        case Target::None:
            break;
    }
}

void SettingsController::TogglePanel() {
    if (panel)
        panel->SetActive(!panel->activeSelf());
}

void SettingsController::ToggleSound() {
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

void SettingsController::Apply() {
    const GameDataController* data = GameDataController::Instance.get();
    const bool soundOff = data && data->GameData.SoundOff;
    const bool hapticOff = data && data->GameData.HapticOff;
    world().System<Audio>().SetMuted(soundOff);
    world().System<Haptics>().SetMuted(hapticOff);
    if (soundText)
        soundText->text = soundOff ? soundOffText : soundOnText;
    if (hapticText)
        hapticText->text = hapticOff ? hapticOffText : hapticOnText;
}

}  // namespace tw
