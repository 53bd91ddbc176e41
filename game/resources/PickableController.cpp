#include "game/resources/PickableController.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/tween/TweenFactory.h"

namespace tw {

void PickableController::Reflect(TypeBuilder<PickableController>& t) {
    t.Field("arrowObject", &PickableController::arrowObject);
    t.Field("reFillSlider", &PickableController::reFillSlider);
    t.Field("regenerationDuration", &PickableController::regenerationDuration);
    t.Method("Pick", &PickableController::Pick);
    t.Method("ReGenerateObjects", &PickableController::ReGenerateObjects);
}
TW_REGISTER_COMPONENT(PickableController)

void PickableController::Start() {
    boardCount = static_cast<int32_t>(gameObject().childCount());
    readyBoardCount = boardCount - 1;
}

GameObject* PickableController::GetNextBoard() const {
    const auto last =
        std::min<size_t>(static_cast<size_t>(std::max(boardCount, 0)), gameObject().childCount());
    for (size_t i = 1; i < last; ++i)
        if (GameObject& board = gameObject().GetChild(i); board.activeInHierarchy())
            return &board;
    return nullptr;
}

void PickableController::Pick() {
    if (arrowObject && arrowObject->activeSelf())
        arrowObject->SetActive(false);
    // Only a ready board can be taken; a stray call (a scene event fired on an empty pile)
    // must not leave the count below zero.
    if (readyBoardCount > 0)
        readyBoardCount -= 1;
}

void PickableController::ReGenerateObjects() {
    StartCoroutine(Refill());
}

Routine PickableController::Refill() {
    if (generating)
        co_return;
    generating = true;
    // One duration more than the missing boards: boardCount counts child 0.
    const float duration = regenerationDuration * static_cast<float>(boardCount - readyBoardCount);
    if (Slider* slider = reFillSlider.get()) {
        slider->gameObject().SetActive(true);
        slider->SetValue(0);
        tween::Value(*slider, 1, duration);
    }
    co_await WaitForSeconds{duration};

    std::fprintf(stderr, "readyBoardCount : %d, boardCount : %d\n", readyBoardCount, boardCount);
    GameObject& pile = gameObject();
    size_t i = 1;
    while (readyBoardCount + 1 < boardCount && i < pile.childCount()) {
        if (GameObject& board = pile.GetChild(i); !board.activeInHierarchy()) {
            board.SetActive(true);
            readyBoardCount += 1;
        }
        i += 1;
    }
    if (readyBoardCount + 1 < boardCount) {
        // More boards were counted out than were hidden (a Pick without a board taken out of
        // view, or boards moved off the pile): what the pile shows is what it has.
        int32_t shown = 0;
        for (size_t c = 1; c < pile.childCount(); ++c)
            shown += pile.GetChild(c).activeInHierarchy() ? 1 : 0;
        readyBoardCount = shown;
    }

    generating = false;
    if (Slider* slider = reFillSlider.get())
        slider->gameObject().SetActive(false);
    // Off for one physics step, so a worker already standing on the pile is noticed again.
    Ref<Collider> collider(pile.GetComponent<Collider>());
    if (collider) {
        collider->SetEnabled(false);
        co_await NextPhysicsStep{};
        if (collider)
            collider->SetEnabled(true);
    }
}

}  // namespace tw
