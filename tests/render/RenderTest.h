// Shared harness of the drawing tests: a hidden window with a real GL context (the suite
// starts its own Xvfb when DISPLAY is not set), a world with the systems a windowed run
// installs, and read-back of the frame as the player would see it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "support/SceneFixture.h"

namespace tw::test {

struct Pixel {
    int r = 0, g = 0, b = 0;
    float luminance() const { return (0.2126f * r + 0.7152f * g + 0.0722f * b) / 255.0f; }
};

class RenderTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 960;

    void SetUp() override;
    /// One frame of 1/60 s, drawn with its overlay, and read back.
    void Frame();
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    /// Pixel at x from the left and y from the top of the last frame.
    Pixel At(int x, int y) const;
    /// Pixel at x, y from the bottom-left (the game's screen convention).
    Pixel AtScreen(Vec2 p) const {
        return At(static_cast<int>(p.x), kHeight - 1 - static_cast<int>(p.y));
    }
    /// Pixels in a top-left rectangle that differ from `background` by more than `tolerance`
    /// in some channel.
    int CountDiffering(int x0, int y0, int x1, int y1, Pixel background, int tolerance = 40) const;

    std::unique_ptr<Window> window;  // outlives the world: the GL context
    std::unique_ptr<World> world;
    Renderer* renderer = nullptr;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};

/// Runs `command` through the shell; returns its exit status, with stdout and stderr in
/// the strings.
int RunCommand(const std::string& command, std::string* out, std::string* err);

}  // namespace tw::test
