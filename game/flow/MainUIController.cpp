/*
 * Fades the start label down and up in a coroutine that OnEnable starts and OnDisable stops
 * through the kept handle.
 */
#include "game/flow/MainUIController.h"

#include "platform/tween/TweenFactory.h"

namespace tw {

void MainUIController::Reflect(TypeBuilder<MainUIController>& t) {
    t.Field("tapToStartText", &MainUIController::tapToStartText);
}
TW_REGISTER_COMPONENT(MainUIController)

void MainUIController::OnEnable() {
    // A pulse stopped midway can leave the label faded, so each showing starts from full opacity.
    if (tapToStartText)
        tapToStartText->SetAlpha(1);
    tapToStartCoroutine = StartCoroutine(Pulse());
}

void MainUIController::OnDisable() {
    StopCoroutine(tapToStartCoroutine);
}

Routine MainUIController::Pulse() {
    co_await WaitForSeconds{0.5f};
    while (gameObject().activeInHierarchy()) {
        if (tapToStartText)
            tween::Fade(*tapToStartText, 0.2f, 0.6f);
        co_await WaitForSeconds{0.6f};
        if (tapToStartText)
            tween::Fade(*tapToStartText, 1.0f, 0.6f);
        // Covers the 0.6 s fade-in plus 0.4 s at full opacity, making one cycle 1.6 s.
        co_await WaitForSeconds{1.0f};
    }
}

}  // namespace tw
