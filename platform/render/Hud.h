// The 2D layer over the scene, drawn with Dear ImGui: screen canvases (texts, images with
// fill amounts, sliders), world-space labels and sprites projected from the scene, the GUI
// pass's textures, and the debug panel. Immediate mode: nothing is kept between frames but
// the font.
#pragma once

#include "platform/gfx/View.h"

struct ImGuiContext;
struct ImFont;

namespace tw {

class World;
struct FrameStats;

class Hud {
public:
    /// Needs a current OpenGL 3.3 context.
    explicit Hud(World& world);
    ~Hud();
    Hud(const Hud&) = delete;
    Hud& operator=(const Hud&) = delete;

    /// Draws over the bound framebuffer of the world's screen size.
    /// `textScale`: screen pixels per pixel of a 100-dpi screen (see Window::textScale).
    void Draw(const ViewPose& view, const FrameStats& stats, float textScale);
    /// The debug panel was under the pointer in the last frame.
    bool wantsPointer() const { return wantsPointer_; }

private:
    World& world_;
    ImGuiContext* context_ = nullptr;
    ImFont* font_ = nullptr;
    bool wantsPointer_ = false;
};

}  // namespace tw
