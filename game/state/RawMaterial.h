// Definition of one material kind, made as level data (assets/materials/*.json) and shared
// read-only by every component that names it. Components use `type` as the ledger key.
#pragma once

#include "game/state/MaterialType.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Sprite.h"

TW_ENUM_NAMES(tw::MaterialType, {"Wood", tw::MaterialType::Wood},
              {"Stone", tw::MaterialType::Stone}, {"Coffin", tw::MaterialType::Coffin},
              {"TombStone", tw::MaterialType::TombStone},
              {"Coffin_Empty", tw::MaterialType::Coffin_Empty}, {"Coin", tw::MaterialType::Coin},
              {"Corpse", tw::MaterialType::Corpse}, {"Marble", tw::MaterialType::Marble},
              {"Lumber", tw::MaterialType::Lumber})

namespace tw {

struct RawMaterial {
    MaterialType type = MaterialType::Wood;
    /// Shown in HUD counters, price tags and flow icons.
    const Sprite* icon = nullptr;
    /// Carried in the definition; no game rule reads it.
    bool stackable = false;
    /// The item spawned to show one unit in the world (machine output, carried stack).
    const Template* spawnPrefab = nullptr;
    /// Local rotation given to a spawned item, Euler degrees.
    Vec3 spawnLocalRotation{0};
    /// Vertical space one item takes in a stack, world units.
    float height = 0.5f;

    static void Reflect(RecordBuilder<RawMaterial>& b) {
        b.Field("type", &RawMaterial::type);
        b.Field("icon", &RawMaterial::icon);
        b.Field("stackable", &RawMaterial::stackable);
        b.Field("spawnPrefab", &RawMaterial::spawnPrefab);
        b.Field("spawnLocalRotation", &RawMaterial::spawnLocalRotation);
        b.Field("height", &RawMaterial::height);
    }
};

}  // namespace tw
