// The layout pass over a scene file, for level designers: loads the scene as the editor
// sees it (every existing neighbour open, every road neighbour linked, nothing saved), runs
// every PlatformsEditor's pass, and writes the keys, object names and chosen tile looks back
// into the file, leaving everything else as it was, down to the text of what it left alone.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Result.h"

namespace tw::layout {

struct KeyChange {
    std::string path;  // the object's path in the file before the pass
    std::string oldKey;
    std::string newKey;
};

struct LookChange {
    std::string path;  // the tile's path in the file before the pass
    std::string was;   // the stored look in one line, "(none)" when the file has none
    std::string now;
};

struct Outcome {
    /// The file's text after the pass (what a write stores).
    std::string text;
    /// True when `text` differs from the file as it was.
    bool changed = false;
    /// Every unlockable whose key the pass changes, in hierarchy order.
    std::vector<KeyChange> keyChanges;
    /// Every tile whose stored look (model, walls, road) the pass changes, in hierarchy order.
    std::vector<LookChange> staleLooks;
};

/// Runs the pass over "<assets>/scenes/<scene>.json". Fails with a one-line message naming
/// the file (and the object and field where the loader says so).
Result<Outcome> Run(const std::filesystem::path& assets, const std::string& scene);

}  // namespace tw::layout
