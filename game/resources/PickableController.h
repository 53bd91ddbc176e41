// A pile of boards handed out one at a time. Child 0 of the pile is not a board; children 1
// and up are. A taken board is hidden and stays a child, so a refill (ReGenerateObjects,
// reached through scene events) can show it again after a wait behind a progress slider.
#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Slider.h"

namespace tw {

class PickableController : public Component {
public:
    // --- Level data ---------------------------------------------------------------------
    /// Hint arrow, hidden at the first pick.
    Ref<GameObject> arrowObject;
    /// Refill progress, shown only while refilling.
    Ref<Slider> reFillSlider;
    /// Refill seconds per board.
    float regenerationDuration = 5;

    // --- Run time (set at the pile's first frame) ----------------------------------------
    /// Children of the pile: the boards plus child 0.
    int32_t boardCount = 0;
    /// Boards available.
    int32_t readyBoardCount = 0;
    /// A refill is running.
    bool generating = false;

    bool CanPick() const { return readyBoardCount > 0; }
    /// The lowest-indexed board (child 1 up) that is shown; null when none is.
    GameObject* GetNextBoard() const;
    /// One board taken: hides the hint arrow, one fewer ready. The caller hides the board.
    void Pick();
    /// Starts the refill sequence; does nothing while one is running.
    void ReGenerateObjects();
    int32_t _readyBoardCount() const { return readyBoardCount; }

    static void Reflect(TypeBuilder<PickableController>& t);

protected:
    void Start() override;

private:
    Routine Refill();
};

}  // namespace tw
