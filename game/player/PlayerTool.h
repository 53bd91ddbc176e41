// The hit volume of one of the worker's tools: a trigger on the tool model, a child of the
// worker's body. While the swing's hit window is open it mines the ore nodes of its own tool
// type that it enters.
#pragma once

#include "game/resources/OreController.h"
#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class PlayerTool : public Component {
public:
    using ToolType = OreController::ToolType;

    /// Which nodes this volume mines (level data).
    ToolType toolType = ToolType::Axe;
    /// The swing's hit window is open (HitStart to HitEnd).
    bool hitting = false;

    /// Opens or closes the hit window. The engine's animation does not carry the volume
    /// through the node the way a swing does, so the volume's trigger colliders take part in
    /// the physics world only while the window is open: each swing enters the node anew.
    void SetHitting(bool value);

    static void Reflect(TypeBuilder<PlayerTool>& t);

protected:
    void Awake() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace tw
