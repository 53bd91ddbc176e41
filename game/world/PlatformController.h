// Land tile: finds which of its four sides touch open ground, shows the model of that kind
// turned to fit, raises invisible walls on the closed sides, turns its grave hole, and
// assembles its road from the road neighbours.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/player/LayerMask.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/Tween.h"

namespace tw {

class UnlockablePlatformController;
class PlatformsController;

class PlatformController : public Component {
public:
    /// Tile model kinds, named by their closed sides.
    enum class PlatformType : int32_t {
        All_Closed = 0,
        All_Open = 1,
        Closed3 = 2,
        Closed2 = 3,
        Closed2_Discrete = 4,
        Closed1 = 5,
    };

    /// One model kind of the tile.
    struct Platforms {
        PlatformType type = PlatformType::All_Closed;
        /// A child of the tile's first child.
        Ref<GameObject> model;
        /// Shown when the tile has no hole.
        Ref<GameObject> grassModel;
        /// Shown when the tile has a hole.
        Ref<GameObject> holeModel;
        Ref<GameObject> grassHoleModel;
        /// Carried for the level data; no rule reads it.
        Ref<GameObject> mainMeshModel;
        static void Reflect(RecordBuilder<Platforms>& r);
    };

    /// The look a layout pass chose, stored with the scene so a tile that stays locked in
    /// the game shows the shape the designer saw (its models are left as they are).
    struct Look {
        /// A model was chosen; false for a tile the pass left without one.
        bool chosen = false;
        PlatformType model = PlatformType::All_Closed;
        /// Yaw of the chosen model, degrees.
        float yaw = 0;
        /// Closed sides with their walls up: any of "front", "back", "left", "right".
        std::vector<std::string> walls;
        /// Road pieces shown, by field name ("RoadLeft_1", "RoadEnd", ...).
        std::vector<std::string> road;
        /// Local Euler angles of the road's centre piece (the cap, straight, corner or T).
        Vec3 roadCenter{0};
        static void Reflect(RecordBuilder<Look>& r);
    };

    // --- Level data ---------------------------------------------------------------------
    bool hasRoad = false;
    bool isHole = false;
    /// Layers the road probes meet.
    LayerMask raycastLayer;
    /// Yaw given to the hole model, degrees.
    float GraveRotation = 0;
    /// One entry of every kind is needed.
    std::vector<Platforms> platforms;
    /// Corner grass, shown where four tiles meet.
    Ref<GameObject> Grass;
    /// Wall colliders, two per side (top is the front, down the back).
    Ref<GameObject> topCollider1, topCollider2, downCollider1, downCollider2;
    Ref<GameObject> leftCollider1, leftCollider2, rightCollider1, rightCollider2;
    /// Road pieces.
    Ref<GameObject> RoadPlus_Center, RoadCorner_Center, RoadT_Center;
    Ref<GameObject> RoadRight_1, RoadRight_2, RoadLeft_1, RoadLeft_2;
    Ref<GameObject> RoadFront_1, RoadFront_2, RoadBack_1, RoadBack_2;
    Ref<GameObject> RoadContinue_Center, RoadEnd;
    /// Written by the layout tool.
    Look look;

    // --- Run time -----------------------------------------------------------------------
    /// The model chosen by the last SetPlatformCorners, or none.
    Ref<GameObject> selectedModel;
    /// The tile's own unlockable, found by SetPlatformCorners.
    Ref<UnlockablePlatformController> unlockableController;

    /// Re-chooses the model and walls (an open tile, or every tile at edit time) and
    /// refreshes the paid bridges next to the tile.
    void SetPlatformCorners();
    void GetPlatformNeigbours(int32_t& edge, bool& leftOpen, bool& rightOpen, bool& frontOpen,
                              bool& backOpen);
    void RotateHole(GameObject* model);
    GameObject* GetModel() const { return selectedModel.get(); }
    void ToggleGrass(bool toggle);
    GameObject* GetGrassModel(GameObject* model) const;
    GameObject* GetHole(GameObject* model) const;
    /// Road pieces from the road neighbours; `wait` is not used. With `animate` the road
    /// grows out of the ground.
    void SetRoadStatus(float wait, bool animate);

    /// The registry among the ancestors, or none.
    PlatformsController* Registry() const;
    /// The look now shown (what the layout tool writes back).
    Look CurrentLook() const;

    static void Reflect(TypeBuilder<PlatformController>& t);

protected:
    void Awake() override;

private:
    // The model to show for the open neighbours, and its turn.
    struct Pick {
        GameObject* model = nullptr;
        float yaw = 0;
        bool rotate = false;
    };
    // Probes the neighbours, sets the walls and the hole variants, and picks the model.
    Pick ChooseType();
    // Turns the pieces the road neighbours ask for and marks them in `shown` (the order of
    // RoadPieces).
    void LayRoad(std::array<bool, 13>& shown);
    // The road grows out of the ground (`animate`), or stands at full size.
    void GrowRoad(bool animate);
    void ApplyLook();
    std::array<GameObject*, 13> RoadPieces() const;
    std::array<GameObject*, 8> Walls() const;
    Tween grow_;
};

}  // namespace tw

TW_ENUM_NAMES(tw::PlatformController::PlatformType,
              {"All_Closed", tw::PlatformController::PlatformType::All_Closed},
              {"All_Open", tw::PlatformController::PlatformType::All_Open},
              {"Closed3", tw::PlatformController::PlatformType::Closed3},
              {"Closed2", tw::PlatformController::PlatformType::Closed2},
              {"Closed2_Discrete", tw::PlatformController::PlatformType::Closed2_Discrete},
              {"Closed1", tw::PlatformController::PlatformType::Closed1})
