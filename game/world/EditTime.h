// Edit-time passes over a scene (the layout tool) run the same world rules as the game, but
// as the designer sees the island: every existing neighbour counts as open, every road
// neighbour as linked, and nothing is ever saved. A world is at edit time while it holds
// this system; the game never creates it.
#pragma once

#include "platform/core/World.h"

namespace tw {

class EditTime : public WorldSystem {
public:
    explicit EditTime(World&) {}
};

/// False in a world that runs an edit-time pass; true in the game and its tests.
inline bool IsPlaying(const World& world) {
    return world.FindSystem<EditTime>() == nullptr;
}

}  // namespace tw
