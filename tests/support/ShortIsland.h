// A small island in the game's own level data, for runs of the bot: a start tile with the
// worker on it and a neighbour, Land_1, priced 30 Coin. The coins given lie on the start tile
// under /Coins; each is worth 10.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace tw::test {

struct LooseCoin {
    std::string name;
    Vec3 at;
};

/// The scene file's text.
inline std::string ShortIsland(const std::vector<LooseCoin>& coins) {
    std::string json = R"({"objects": [
  {"template": "templates/worker/Worker", "name": "Worker", "position": [0, 0, -4]},
  {"name": "GameData", "components": [{"type": "GameDataController",
    "materials": ["materials/Wood", "materials/Stone", "materials/Coffin", "materials/TombStone",
                  "materials/Coffin_Empty", "materials/Coin", "materials/Corpse", "materials/Marble",
                  "materials/Lumber"]}]},
  {"template": "templates/flow/Level", "name": "Level", "set": {
    "LevelController": {"mainCam": "/Cameras/Rig/Follow", "cameraBrain": "/MainCamera",
                        "guiadanceController": "/Hud", "inGameCoinIcon": "/Hud/Counters/Coin/Icon"},
    "InputController": {"camParent": "/Cameras/Rig"}}},
  {"template": "templates/hud/Hud", "name": "Hud"},
  {"name": "Cameras", "children": [{"name": "Rig", "children": [{"name": "Follow",
    "rotation": [55, 0, 0], "components": [{"type": "VirtualCamera", "Follow": "/Worker",
    "followOffset": [0, 34, -24]}]}]}]},
  {"name": "MainCamera", "tag": "MainCamera", "components": [{"type": "Camera"}, {"type": "CameraBrain"}]},
  {"name": "Island", "components": [{"type": "PlatformsController"}], "children": [
    {"template": "templates/world/Land", "name": "Land_0", "position": [0, 0, 0],
     "set": {"UnlockablePlatformController": {"autoUnlock": true, "unlockKey": "Land_0", "index": 0}}},
    {"template": "templates/world/Land", "name": "Land_1", "position": [18, 0, 0],
     "set": {"UnlockablePlatformController": {"unlockKey": "Land_1", "index": 1,
             "priceForUnlocks": [{"rawMaterial": "materials/Coin", "materialCount": 30}]}}}]},
  {"name": "Coins", "children": [)";
    for (size_t i = 0; i < coins.size(); ++i) {
        const Vec3 p = coins[i].at;
        json += std::string(i ? "," : "") + R"({"template": "templates/graves/Coin", "name": ")" +
                coins[i].name + R"(", "position": [)" + std::to_string(p.x) + ", " +
                std::to_string(p.y) + ", " + std::to_string(p.z) + "]}";
    }
    return json + "]}]}";
}

}  // namespace tw::test
