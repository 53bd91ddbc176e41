// What the bench programs that play the game's own level data share.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/World.h"

namespace tw::bench {

/// A scratch data folder for one bench process: "$TMPDIR/tw-NAME-bench-PID" (or /tmp).
inline std::filesystem::path BenchFolder(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
           ("tw-" + name + "-bench-" + std::to_string(::getpid()));
}

/// The game's own level data, saving into `data`.
inline WorldSettings GameSettings(const std::filesystem::path& data) {
    WorldSettings s;
    s.assetRoot = TW_SOURCE_ASSET_DIR;
    s.dataRoot = data;
    return s;
}

}  // namespace tw::bench
