// Shared test harness: a headless world driven frame by frame with a fixed frame time,
// exactly as the game's headless runner drives it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/World.h"

namespace tw::test {

/// Level data used by tests: tests/data/assets (small fixture scenes and templates).
std::filesystem::path TestAssetRoot();
/// The game's own level data: assets/.
std::filesystem::path GameAssetRoot();

class SceneFixture : public ::testing::Test {
protected:
    explicit SceneFixture(std::filesystem::path assets = TestAssetRoot())
        : world(WorldSettings{std::move(assets), 1}) {}

    /// Runs `n` frames of `dt` seconds.
    void Frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i)
            world.Frame(dt);
    }
    /// Runs 1/60 s frames until `seconds` of game time have passed (rounded to frames).
    void Step(double seconds) {
        const int n = static_cast<int>(seconds * 60.0 + 0.5);
        Frames(n);
    }

    World world;
};

/// Records what happened, in order, so a test can compare whole sequences.
struct Journal {
    std::vector<std::string> lines;
    void Add(std::string s) { lines.push_back(std::move(s)); }
    void Clear() { lines.clear(); }
};

}  // namespace tw::test
