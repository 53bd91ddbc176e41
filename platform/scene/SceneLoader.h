// Builds scene objects from level data. A scene file:
//
//   { "objects": [ OBJECT, ... ] }
//
// OBJECT: { "name": "Worker", "tag": "Player", "layer": "Player", "active": true,
//           "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//           "components": [ { "type": "PlayerController", "enabled": true, FIELD: VALUE... } ],
//           "children": [ OBJECT, ... ] }
// or an instance of a template, with the same keys as overrides and additions:
//         { "template": "templates/WoodNode", "name": "Tree 1", "position": [...],
//           "set": { "OreController": { "capacity": 4 } }, "components": [...], "children": [...] }
//
// References name objects by path from the file's roots ("/Canvas/LoadingBar"); a field
// of component type takes that object's component of the field's type. A file with an
// unknown type, field, enumeration name or reference is rejected whole, and so is one beyond
// the limits of JsonReader.h, a number that does not fit its field, an object name over 128
// bytes or with a control character, or objects nested over 32 deep (templates included).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"
#include "platform/scene/Reflect.h"

namespace tw {

/// True for scene names made of safe path parts ("Start", "Scenes/Concept/Concept6").
bool IsSafeSceneName(std::string_view name);

/// Reads "<assets>/scenes/<name>.json" into detached root objects; nothing is adopted by
/// the world and no callback has run.
Result<std::vector<std::unique_ptr<GameObject>>> LoadSceneFile(World& world, std::string_view name);

/// Most objects one load may build, the copies of the templates it names included. It guards
/// memory (an object with its components takes about 1 KB, so this is about 1 GB), not the
/// size of a level: the shipped island holds a few thousand, a 1,600-tile island about 220k.
inline constexpr int64_t kMaxObjectsPerLoad = 1000000;
/// The limit in force, kMaxObjectsPerLoad unless a test lowers it to see the refusal without
/// building a million objects.
int64_t& ObjectsPerLoadLimit();

/// Counts the objects built while it lives; nested scopes (a template read during a scene
/// load) share the outermost one's count.
class ObjectBudget {
public:
    ObjectBudget();
    ~ObjectBudget();
    ObjectBudget(const ObjectBudget&) = delete;
    ObjectBudget& operator=(const ObjectBudget&) = delete;

private:
    bool outermost_;
};

/// Builds one object tree from its JSON (used for templates and scenes alike).
Result<std::unique_ptr<GameObject>> BuildObject(const Json& j, LoadContext& ctx,
                                                const std::string& parentPath);

}  // namespace tw
