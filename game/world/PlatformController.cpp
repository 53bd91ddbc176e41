#include "game/world/PlatformController.h"

#include "game/world/PlatformsController.h"

namespace tw {

void PlatformController::Platforms::Reflect(RecordBuilder<Platforms>& r) {
    r.Field("type", &Platforms::type);
    r.Field("model", &Platforms::model);
    r.Field("grassModel", &Platforms::grassModel);
    r.Field("holeModel", &Platforms::holeModel);
    r.Field("grassHoleModel", &Platforms::grassHoleModel);
    r.Field("mainMeshModel", &Platforms::mainMeshModel);
}

void PlatformController::Look::Reflect(RecordBuilder<Look>& r) {
    r.Field("chosen", &Look::chosen);
    r.Field("model", &Look::model);
    r.Field("yaw", &Look::yaw);
    r.Field("walls", &Look::walls);
    r.Field("road", &Look::road);
    r.Field("roadCenter", &Look::roadCenter);
}

void PlatformController::Reflect(TypeBuilder<PlatformController>& t) {
    t.Field("hasRoad", &PlatformController::hasRoad);
    t.Field("isHole", &PlatformController::isHole);
    t.Field("raycastLayer", &PlatformController::raycastLayer);
    t.Field("GraveRotation", &PlatformController::GraveRotation);
    t.Field("platforms", &PlatformController::platforms);
    t.Field("Grass", &PlatformController::Grass);
    t.Field("topCollider1", &PlatformController::topCollider1);
    t.Field("topCollider2", &PlatformController::topCollider2);
    t.Field("downCollider1", &PlatformController::downCollider1);
    t.Field("downCollider2", &PlatformController::downCollider2);
    t.Field("leftCollider1", &PlatformController::leftCollider1);
    t.Field("leftCollider2", &PlatformController::leftCollider2);
    t.Field("rightCollider1", &PlatformController::rightCollider1);
    t.Field("rightCollider2", &PlatformController::rightCollider2);
    t.Field("RoadPlus_Center", &PlatformController::RoadPlus_Center);
    t.Field("RoadCorner_Center", &PlatformController::RoadCorner_Center);
    t.Field("RoadT_Center", &PlatformController::RoadT_Center);
    t.Field("RoadRight_1", &PlatformController::RoadRight_1);
    t.Field("RoadRight_2", &PlatformController::RoadRight_2);
    t.Field("RoadLeft_1", &PlatformController::RoadLeft_1);
    t.Field("RoadLeft_2", &PlatformController::RoadLeft_2);
    t.Field("RoadFront_1", &PlatformController::RoadFront_1);
    t.Field("RoadFront_2", &PlatformController::RoadFront_2);
    t.Field("RoadBack_1", &PlatformController::RoadBack_1);
    t.Field("RoadBack_2", &PlatformController::RoadBack_2);
    t.Field("RoadContinue_Center", &PlatformController::RoadContinue_Center);
    t.Field("RoadEnd", &PlatformController::RoadEnd);
    t.Field("look", &PlatformController::look);
    t.Method("SetPlatformCorners", &PlatformController::SetPlatformCorners);
}
TW_REGISTER_COMPONENT(PlatformController)

void PlatformController::Awake() {}
void PlatformController::SetPlatformCorners() {}
GameObject* PlatformController::SetType() {
    return nullptr;
}
void PlatformController::GetPlatformNeigbours(int32_t& edge, bool& leftOpen, bool& rightOpen,
                                              bool& frontOpen, bool& backOpen) {
    edge = 0;
    leftOpen = rightOpen = frontOpen = backOpen = false;
}
void PlatformController::RotateHole(GameObject*) {}
void PlatformController::ToggleGrass(bool toggle) {
    if (Grass)
        Grass->SetActive(toggle);
}
GameObject* PlatformController::GetGrassModel(GameObject*) const {
    return nullptr;
}
GameObject* PlatformController::GetHole(GameObject*) const {
    return nullptr;
}
void PlatformController::SetRoadStatus(float, bool animate) {
    SetRoadStatus(animate);
}
void PlatformController::SetRoadStatus(bool) {}
PlatformsController* PlatformController::Registry() const {
    return gameObject().GetComponentInParent<PlatformsController>();
}
PlatformController::Look PlatformController::CurrentLook() const {
    return look;
}
void PlatformController::ApplyLook() {}
std::array<GameObject*, 13> PlatformController::RoadPieces() const {
    return {};
}
std::array<GameObject*, 8> PlatformController::Walls() const {
    return {};
}

}  // namespace tw
