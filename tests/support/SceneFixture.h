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

/// A fresh empty folder, removed again when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class SceneFixture : public ::testing::Test {
protected:
    /// Every fixture saves into its own temporary data folder, never the user's.
    explicit SceneFixture(std::filesystem::path assets = TestAssetRoot())
        : world(MakeSettings(std::move(assets), data.path())) {}

    static WorldSettings MakeSettings(std::filesystem::path assets,
                                      std::filesystem::path dataRoot) {
        WorldSettings s;
        s.assetRoot = std::move(assets);
        s.dataRoot = std::move(dataRoot);
        return s;
    }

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

    TempFolder data;  // declared before the world: the world's folder outlives nothing
    World world;
};

/// Records what happened, in order, so a test can compare whole sequences.
struct Journal {
    std::vector<std::string> lines;
    void Add(std::string s) { lines.push_back(std::move(s)); }
    void Clear() { lines.clear(); }
};

}  // namespace tw::test
