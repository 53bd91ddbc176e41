// Command line of the game executable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/Result.h"
#include "platform/core/World.h"

namespace tw::app {

struct Options {
    bool headless = false;
    bool help = false;
    /// The bot plays (see game/autoplay); headless it runs until the island is finished.
    bool autoplay = false;
    /// Frames to run; headless runs need it, windowed runs stop after it when given.
    std::optional<int64_t> frames;
    std::filesystem::path dataDir;
    std::filesystem::path assetDir;
    std::filesystem::path configFile;
    std::filesystem::path inputScript;
    std::filesystem::path screenshot;
    /// Where the run's JSON report goes at exit (empty: none).
    std::filesystem::path report;
    /// Start directly in this scene instead of the boot scene.
    std::string scene;
    int screenWidth = 1080;
    int screenHeight = 1920;
    bool screenGiven = false;
    uint64_t seed = 1;
    /// --shadows on|off: this run's choice over the saved one; unset, the saved one holds.
    std::optional<bool> shadows;
};

/// Hands the command line's picture choices (--shadows) to the world, before its first scene.
void ApplyPictureOptions(const Options& options, World& world);

/// Parses argv; the error names the argument that is wrong.
Result<Options> ParseOptions(int argc, char** argv);
const char* Usage();

}  // namespace tw::app
