/*
 * Lets a marker rise, then pays in one of two ways. ShowPoint either credits directly or sets
 * moveTarget, which Update notices and answers by starting Flight, and Flight credits when it
 * ends. Starting it from Update puts the flight on the marker's own component, so it no longer
 * depends on the object that ran ShowPoint.
 */
#include "game/graves/OnePointController.h"

#include "game/flow/LevelController.h"
#include "game/graves/HudTarget.h"
#include "platform/core/World.h"
#include "platform/tween/TweenFactory.h"

namespace tw {

void OnePointController::Reflect(TypeBuilder<OnePointController>& t) {
    t.Field("point", &OnePointController::point);
    t.Field("animationDirection", &OnePointController::animationDirection);
    t.Field("animationDuration", &OnePointController::animationDuration);
    t.Field("easeSettings", &OnePointController::easeSettings);
    t.Field("text", &OnePointController::text);
    t.Field("image", &OnePointController::image);
    t.Field("material", &OnePointController::material);
    t.Field("MovingToUI", &OnePointController::MovingToUI);
}
TW_REGISTER_COMPONENT(OnePointController)

void OnePointController::Credit(const RawMaterial* type, int32_t amount) {
    if (credited_)
        return;
    // Raised before the ledger call and the event, so the amount is paid once even if a second
    // routine ends here.
    credited_ = true;
    if (LevelController::instance && LevelController::instance->UIController) {
        tw::UIController& hud = *LevelController::instance->UIController;
        hud.AddMaterial(type, amount);
        hud.SetUI(type, false);
    }
    OnCredited.Invoke();
    world().Destroy(&gameObject());
}

Routine OnePointController::ShowPoint(const RawMaterial* type, Vec3 pos, int32_t amount) {
    // Flight credits the material field, so the type has to be stored there; a null type keeps the
    // one the template carries.
    if (type) {
        material = type;
        if (image)
            image->sprite = type->icon;
    }
    if (text)
        text->text = "+" + std::to_string(point);
    animationDirection = Vec3(0, pos.y + animationDirection.y, 0);
    tween::LocalMove(gameObject(), animationDirection, animationDuration).SetEase(easeSettings);
    co_await WaitForSeconds{animationDuration};
    co_await NextPhysicsStep{};
    GameObject* target = nullptr;
    if (MovingToUI && LevelController::instance && LevelController::instance->UIController)
        target = LevelController::instance->UIController->GetIconPosition(type);
    if (MovingToUI && target) {
        moveTarget = Ref<GameObject>(target);
        // Without a parent, the marker isn't carried along or removed with its spawner while the
        // icon flies.
        gameObject().SetParent(nullptr, true);
        if (text)
            text->gameObject().SetActive(false);
    } else {
        // Also the path of a flying marker whose material has no HUD counter: with nowhere
        // to fly, it credits at once rather than losing the earning.
        Credit(type, amount);
    }
}

void OnePointController::Update() {
    if (moveTarget && !moveStarted) {
        // Without this flag Update would start another flight every frame while moveTarget is set.
        moveStarted = true;
        StartCoroutine(Flight());
    }
}

Vec3 OnePointController::FlightTarget() const {
    const Vec3 here = image ? image->gameObject().position() : gameObject().position();
    return WorldPointUnderIcon(*moveTarget, here);
}

Routine OnePointController::Flight() {
    if (image && moveTarget)
        tween::Move(image->gameObject(), FlightTarget(), 1.0f)
            .SetUpdate(TweenUpdate::Physics)
            .SetEase(Ease::InOutCirc);
    // As long as the tween, so the credit falls as the icon lands; a marker without an image waits
    // too and still credits.
    co_await WaitForSeconds{1.0f};
    Credit(material, point);
}

}  // namespace tw
