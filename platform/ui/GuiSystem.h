// The immediate-mode GUI pass's record: the draw commands that components issued from OnGUI
// in the current frame, in order, for the renderer to draw over the scene. The commands are
// kept after the frame ends (the window draws them after World::Frame returns) and cleared
// when the next frame begins. The window and the headless runner create the system at
// start-up; a world without one draws no GUI.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/World.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Sprite.h"

namespace tw {

struct GuiCommand {
    /// Pixels from the top-left of the screen.
    Rect rect;
    /// Never null.
    const Texture* texture = nullptr;
};

class GuiSystem : public WorldSystem {
public:
    explicit GuiSystem(World& world);
    ~GuiSystem() override;

    /// Commands of the last GUI pass, in drawing order. Lifetime: until the next frame
    /// begins; texture pointers stay valid as long as the world's assets.
    const std::vector<GuiCommand>& commands() const { return commands_; }
    /// Frame (World::frameCount()) whose GUI pass recorded commands(); 0 before the first.
    uint64_t frame() const { return frame_; }

    /// The system whose GUI pass is running, or null outside every pass.
    static GuiSystem* Current();
    /// Appends a command to this frame's list (Gui::DrawTexture's path).
    void Record(const GuiCommand& command) { commands_.push_back(command); }

    void BeginFrame() override;
    /// Opens the pass: OnGUI runs right after the systems' Draw.
    void Draw() override;
    void EndFrame() override;

private:
    World& world_;
    std::vector<GuiCommand> commands_;
    uint64_t frame_ = 0;
};

}  // namespace tw
