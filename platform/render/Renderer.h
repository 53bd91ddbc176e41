// Draws the world: every active mesh renderer under one directional light with a shadow
// map, flat shaded, one instanced draw per model and colour; trails; then the HUD, world
// labels, the GUI pass and the debug panel (Overlay). Installed only in windowed and
// screenshot runs, with the window's GL context current; headless runs have no Renderer
// and draw nothing.
//
// The frame is drawn into an off-screen target of the world's screen size, so a hidden
// window draws the same pixels as a visible one and screenshots read exactly what the
// player would see.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Result.h"
#include "platform/core/World.h"
#include "platform/gfx/DrawList.h"
#include "platform/gfx/Palette.h"
#include "platform/gfx/View.h"

namespace tw {

/// What the last frame cost the GPU side.
struct FrameStats {
    /// Draw calls of the main pass: one per model-and-colour batch and one per trail.
    int drawCalls = 0;
    /// Draw calls into the shadow maps this frame: the moving casters', and the still
    /// casters' when their cached map was redrawn.
    int shadowDrawCalls = 0;
    /// Casters drawn over the cached map this frame: those that moved lately, in view.
    size_t movingCasters = 0;
    /// Times the cached map of still casters was drawn since the renderer started.
    uint64_t stillMapRedraws = 0;
    /// Pieces the main pass drew the scene in (none without shadows or with the map read
    /// everywhere): every instance whole, and wide flat ones again in the rectangles where
    /// shadows can fall on them; and how many of them read the shadow map.
    size_t pieces = 0;
    size_t shadedPieces = 0;
    uint64_t triangles = 0;
    size_t instances = 0;
    /// Seconds between the last two frames, as the window measured them.
    float frameTime = 0;
    /// Seconds the last frame took to run, draw and show, without the wait for the next
    /// one: what the frame costs, which a capped frame rate hides.
    float workTime = 0;
};

class Renderer : public WorldSystem {
public:
    /// Needs a current OpenGL 3.3 core context (Window::Open makes one).
    explicit Renderer(World& world);
    ~Renderer() override;

    /// After the other systems' Draw: the camera brain has placed the camera.
    int Order() const override { return 1000; }
    /// The 3D scene into the frame target.
    void Draw() override;

    /// HUD, world-space labels and sprites, the GUI pass's textures and the debug panel,
    /// over the scene. Call after World::Frame returns (the GUI pass has run by then).
    void Overlay();
    /// Copies the frame target to the default framebuffer of `width` x `height` pixels.
    void Present(int width, int height);
    /// The last frame as RGBA rows, top row first; width x height of the world's screen.
    std::vector<uint8_t> ReadPixels(int& width, int& height) const;
    /// Writes the last frame to a PNG file; the error names the file.
    Status SaveScreenshot(const std::filesystem::path& file) const;

    /// Waits until the GPU has done everything asked of it so far (benches time frames so).
    void Finish() const;
    /// The OpenGL driver's name for what draws (Mesa's CPU rasteriser says "llvmpipe").
    static std::string DriverName();

    const FrameStats& stats() const { return stats_; }
    /// The view the last frame was drawn from.
    const ViewPose& view() const { return view_; }
    /// The debug panel's window is under the pointer (a press there is not for the game).
    bool overlayWantsPointer() const;

    /// Set by the window: the measured frame time, and screen pixels per pixel of a 100-dpi
    /// screen (Window::textScale), which sizes the smallest text.
    void SetFrameTime(float seconds) { stats_.frameTime = seconds; }
    void SetWorkTime(float seconds) { stats_.workTime = seconds; }
    void SetTextScale(float s) { textScale_ = s; }
    /// False skips drawing (a minimised window); the world's frames still run.
    bool drawing = true;
    /// Reads the shadow map at every pixel of the scene instead of only where a caster's
    /// shadow can fall: the same picture at a higher price, to compare the two.
    bool readShadowsEverywhere = false;

    Color skyColor = palette::kSky;
    /// Direction the sunlight travels, world space, unit length.
    Vec3 lightDirection;

private:
    struct Gpu;
    // Brings the shadow maps up to date for this frame; returns the texture to read.
    unsigned DrawShadows(const Mat4& lightViewProjection);
    // Cuts this frame's instances into the pieces that read the shadow map and those that do
    // not, and uploads them (after DrawShadows, which finds the casters).
    void PlanPieces(const Mat4& viewProjection);
    World& world_;
    std::unique_ptr<Gpu> gpu_;
    std::unique_ptr<class Hud> hud_;
    DrawList list_;
    FrameStats stats_;
    ViewPose view_;
    ShadowFit fit_;
    float textScale_ = 1;
    int targetWidth_ = 0, targetHeight_ = 0;
};

/// The view the world is seen from: the camera of the object tagged "MainCamera" (its pose as
/// the camera brain left it), that object's pose with a default lens when it has no camera,
/// or a fixed pose over the origin when the scene has neither.
ViewPose FindView(World& world);

}  // namespace tw
