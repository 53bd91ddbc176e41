/*
 * Fits a land tile to its surroundings by casting rays to its four sides. SetPlatformCorners
 * counts the open neighbours, lets ChooseType pick a ground model, its turn and the walls, and
 * then wakes paid bridges nearby. SetRoadStatus does the same for the road: LayRoad decides which
 * pieces show and GrowRoad scales them in. CurrentLook and ApplyLook carry the outcome to and from
 * a stored look, which Awake applies before any probing. Sides run left, right, front, back in the
 * probes, but front, back, left, right in the walls.
 */
#include "game/world/PlatformController.h"

#include <cmath>
#include <cstdio>
#include <functional>

#include "game/world/BridgeController.h"
#include "game/world/EditTime.h"
#include "game/world/PlatformsController.h"
#include "game/world/UnlockablePlatformController.h"
#include "platform/physics/Physics.h"
#include "platform/tween/TweenFactory.h"

namespace tw {

namespace {
using UStatus = UnlockableController::Status;
using Type = PlatformController::PlatformType;

// A tile without a registry still probes as far as the registry's default.
constexpr float kDefaultProbe = 15.0f;
constexpr float kRoadGrowSeconds = 0.3f;

// CurrentLook writes these names into a look and ApplyLook compares against them, so a renamed
// entry no longer matches looks stored earlier. The order has to stay in step with RoadPieces,
// since both are read with the same index.
constexpr std::array<const char*, 13> kRoadNames = {
    "RoadPlus_Center", "RoadCorner_Center",   "RoadRight_1", "RoadRight_2", "RoadLeft_1",
    "RoadLeft_2",      "RoadFront_1",         "RoadFront_2", "RoadBack_1",  "RoadT_Center",
    "RoadBack_2",      "RoadContinue_Center", "RoadEnd"};

void SetActive(GameObject* o, bool active) {
    if (o)
        o->SetActive(active);
}
void SetActive(const Ref<GameObject>& o, bool active) {
    SetActive(o.get(), active);
}

// Turns a layer's index into the single-bit mask the raycasts take; index 8, for example, gives
// 256.
uint32_t MaskOf(const char* layer) {
    return 1u << NameToLayer(layer);
}
}  // namespace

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

void PlatformController::Awake() {
    // A look with neither a chosen model nor road pieces is skipped, which leaves the template's
    // children as they are.
    if (look.chosen || !look.road.empty())
        ApplyLook();
}

// Null for a tile with no registry above it; the probes then fall back to kDefaultProbe and no
// grass is marked.
PlatformsController* PlatformController::Registry() const {
    return gameObject().GetComponentInParent<PlatformsController>();
}

// Two colliders per side in the order front, back, left, right. ChooseType relies on this when it
// maps a collider to its side with i / 2.
std::array<GameObject*, 8> PlatformController::Walls() const {
    return {topCollider1.get(),  topCollider2.get(),  downCollider1.get(),  downCollider2.get(),
            leftCollider1.get(), leftCollider2.get(), rightCollider1.get(), rightCollider2.get()};
}

// The order of the names in kRoadNames: the order in which the pieces are hidden.
std::array<GameObject*, 13> PlatformController::RoadPieces() const {
    return {RoadPlus_Center.get(), RoadCorner_Center.get(), RoadRight_1.get(),
            RoadRight_2.get(),     RoadLeft_1.get(),        RoadLeft_2.get(),
            RoadFront_1.get(),     RoadFront_2.get(),       RoadBack_1.get(),
            RoadT_Center.get(),    RoadBack_2.get(),        RoadContinue_Center.get(),
            RoadEnd.get()};
}

// Casts one ray per side and sets the flag of each side that has an open neighbour; edge ends as
// the number of flags set, 0 to 4. The outputs are cleared first, so callers need not prepare
// them.
void PlatformController::GetPlatformNeigbours(int32_t& edge, bool& leftOpen, bool& rightOpen,
                                              bool& frontOpen, bool& backOpen) {
    edge = 0;
    leftOpen = rightOpen = frontOpen = backOpen = false;
    const PlatformsController* registry = Registry();
    const float length = registry ? registry->raycastSize : kDefaultProbe;
    const bool playing = IsPlaying(world());
    Physics& physics = world().System<Physics>();
    const GameObject& me = transform();
    const Vec3 origin = me.position();
    // Must keep the same order as flags below, because both are indexed by i.
    const std::array<Vec3, 4> dirs = {-me.right(), me.right(), me.forward(), -me.forward()};
    std::array<bool*, 4> flags = {&leftOpen, &rightOpen, &frontOpen, &backOpen};
    for (size_t i = 0; i < 4; ++i) {
        const auto hit = physics.Raycast(origin, dirs[i], length, MaskOf("PlatformParent"));
        if (!hit)
            continue;
        // A neighbour without an UnlockablePlatformController counts as open, and so does every
        // neighbour at edit time. Only a locked one met during play leaves its side closed.
        bool open = true;
        if (playing)
            if (const auto* u = hit->gameObject()->GetComponent<UnlockablePlatformController>())
                open = u->status == UStatus::Unlocked;
        if (open) {
            *flags[i] = true;
            ++edge;
        }
    }
}

// Maps the open sides to one model entry and a yaw. Walls and hole parts are switched right here,
// while the ground model is only returned, so that SetPlatformCorners can place it together with
// hiding the others.
PlatformController::Pick PlatformController::ChooseType() {
    int32_t edge = 0;
    bool left = false, right = false, front = false, back = false;
    GetPlatformNeigbours(edge, left, right, front, back);

    // A type missing from the level data is reported and gives null. The pick then has no model,
    // so the tile's ground models all end hidden, but the walls are still set.
    auto entry = [&](Type type) -> Platforms* {
        for (Platforms& p : platforms)
            if (p.type == type)
                return &p;
        std::fprintf(stderr, "PlatformController on '%s': platforms has no %s entry\n",
                     gameObject().Path().c_str(), std::string(EnumName(type)).c_str());
        return nullptr;
    };
    // Swaps plain grass for the hole and its own grass, depending on isHole. Case 0 does not call
    // this, so the hole parts of the All_Closed entry stay as they are.
    auto holes = [&](Platforms* p) {
        if (!p)
            return;
        SetActive(p->holeModel, isHole);
        SetActive(p->grassModel, !isHole);
        SetActive(p->grassHoleModel, isHole);
    };
    std::array<bool, 4> wall{};  // front, back, left, right
    auto walls = [&](bool f, bool b, bool l, bool r) { wall = {f, b, l, r}; };
    Pick out;
    // With rotate false the yaw is not used: SetPlatformCorners gives such a model the identity
    // world rotation instead of a local angle.
    auto pick = [&](Platforms* p, float yaw, bool rotate) {
        out.model = p ? p->model.get() : nullptr;
        out.yaw = yaw;
        out.rotate = rotate;
    };

    switch (edge) {
        // No open neighbour: the model stays unturned and all four sides are walled.
        case 0:
            pick(entry(Type::All_Closed), 0, false);
            walls(true, true, true, true);
            break;
        // The one open side sets the turn and is the only side without a wall. With just left
        // open, the model gets yaw 90 and the front, back and right walls stand.
        case 1: {
            Platforms* p = entry(Type::Closed3);
            holes(p);
            if (back)
                pick(p, 0, false), walls(true, false, true, true);
            else if (front)
                pick(p, 180, true), walls(false, true, true, true);
            else if (left)
                pick(p, 90, true), walls(true, true, false, true);
            else
                pick(p, 270, true), walls(true, true, true, false);
            break;
        }
        // Opposite open sides take the strip, adjacent ones the corner. Both entries are looked up
        // and get their hole parts set, although only one is picked, so a missing entry of either
        // type is reported.
        case 2: {
            Platforms* strip = entry(Type::Closed2_Discrete);
            holes(strip);
            Platforms* corner = entry(Type::Closed2);
            holes(corner);
            if (left && right)
                pick(strip, 0, false), walls(true, true, false, false);
            else if (front && back)
                pick(strip, 270, true), walls(false, false, true, true);
            else if (left && front)
                pick(corner, 0, false), walls(false, true, false, true);
            else if (left && back)
                pick(corner, 270, true), walls(true, false, false, true);
            else if (right && front)
                pick(corner, 90, true), walls(false, true, true, false);
            else
                pick(corner, 180, true), walls(true, false, true, false);
            break;
        }
        // Here the single closed side decides. If left is the closed one, the model gets yaw 270
        // and only the left walls stand.
        case 3: {
            Platforms* p = entry(Type::Closed1);
            holes(p);
            if (!front)
                pick(p, 0, false), walls(true, false, false, false);
            else if (!back)
                pick(p, 180, true), walls(false, true, false, false);
            else if (!left)
                pick(p, 270, true), walls(false, false, true, false);
            else
                pick(p, 90, true), walls(false, false, false, true);
            break;
        }
        // All four sides are open; wall keeps its initial false values, so every wall goes down.
        default: {
            Platforms* p = entry(Type::All_Open);
            holes(p);
            pick(p, 0, false);
            break;
        }
    }
    // Each wall is switched once to where it ends: one that stays up is not taken out of the
    // physics world and built again at every refresh of the tile.
    const std::array<GameObject*, 8> all = Walls();
    // Two colliders share one flag: index 5, the second left collider, reads wall[2], which is
    // left.
    for (size_t i = 0; i < all.size(); ++i)
        SetActive(all[i], wall[i / 2]);
    return out;
}

// Refreshes the ground of an open tile, then looks for bridges whether the tile is open or not.
// The unlock controller is looked up anew on each call, and LayRoad reuses it later.
void PlatformController::SetPlatformCorners() {
    unlockableController = Ref<UnlockablePlatformController>(
        gameObject().GetComponent<UnlockablePlatformController>());
    PlatformsController* registry = Registry();
    if (IsPlaying(world()) && unlockableController &&
        unlockableController->status != UStatus::Unlocked) {
        // A locked tile keeps its models and walls as they stand; without a selected model,
        // CurrentLook reports no choice for it.
        selectedModel.reset();
    } else {
        // Marked here while selectedModel still holds the previous choice, and again below once
        // the new one is in place.
        if (registry)
            registry->MarkGrassDirty(*this);
        // Every model but the chosen one ends hidden and unturned. Each is set once to how it
        // ends, so a refresh that keeps the tile's look moves no model and no collider.
        const Pick pick = ChooseType();
        // A model picked with rotate gets a local yaw, which follows the tile's own turn.
        // Everything else is set to the world's identity rotation, whatever turn the tile has.
        auto place = [&](GameObject& model) {
            if (&model == pick.model && pick.rotate)
                model.SetLocalEulerAngles(Vec3(0, pick.yaw, 0));
            else
                model.SetRotation(Identity());
        };
        // The tile's first child must be the container of the ground models, since every child in
        // it except the picked one is hidden.
        if (transform().childCount() > 0) {
            GameObject& models = transform().GetChild(0);
            for (const auto& child : models.children()) {
                place(*child);
                child->SetActive(child.get() == pick.model);
            }
        }
        selectedModel = Ref<GameObject>(pick.model);
        // The loop above reaches only direct children of that container, so a picked model kept
        // elsewhere is turned and shown here.
        if (pick.model &&
            (transform().childCount() == 0 || pick.model->parent() != &transform().GetChild(0))) {
            if (pick.rotate)
                pick.model->SetLocalEulerAngles(Vec3(0, pick.yaw, 0));
            pick.model->SetActive(true);
        }
        if (registry)
            registry->MarkGrassDirty(*this);
    }

    // A paid bridge next to this tile opens its end toward it once the tile is open.
    const GameObject* centre = unlockableController && unlockableController->centerTransform
                                   ? unlockableController->centerTransform.get()
                                   : &transform();
    const float length = registry ? registry->raycastSize : kDefaultProbe;
    Physics& physics = world().System<Physics>();
    const std::array<Vec3, 4> dirs = {-centre->right(), centre->right(), centre->forward(),
                                      -centre->forward()};
    for (const Vec3& d : dirs) {
        const auto hit = physics.Raycast(centre->position(), d, length, MaskOf("Bridge"));
        if (!hit)
            continue;
        GameObject* obj = hit->gameObject();
        auto* bridge = obj->GetComponent<BridgeController>();
        auto* u = obj->GetComponent<UnlockablePlatformController>();
        // An object on the bridge layer must carry both components and be paid for. Its
        // SetColliders then checks the ends against the tiles, so this tile's status has to be up
        // to date before the call.
        if (bridge && u && u->status == UStatus::Unlocked)
            bridge->SetColliders();
    }
}

// Finds the entry that owns the given model and turns that entry's hole; a tile without a hole or
// a null model changes nothing.
void PlatformController::RotateHole(GameObject* model) {
    if (!isHole || !model)
        return;
    for (Platforms& p : platforms)
        if (p.model.get() == model) {
            // This is a world angle, so the model's yaw is not added: with the model at 90 and
            // GraveRotation 90 the hole faces 90, not 180. If the hole hangs under the model,
            // turning the model afterwards would turn it too.
            if (p.holeModel)
                p.holeModel->SetEulerAngles(Vec3(0, GraveRotation, 0));
            return;
        }
}

void PlatformController::ToggleGrass(bool toggle) {
    SetActive(Grass, toggle);
}

// The null test matters because an entry with an empty model slot would otherwise match a null
// argument.
GameObject* PlatformController::GetGrassModel(GameObject* model) const {
    for (const Platforms& p : platforms)
        if (model && p.model.get() == model)
            return p.grassModel.get();
    return nullptr;
}

// Returns the entry's hole object whether or not isHole is set, so a result does not mean that the
// hole is showing.
GameObject* PlatformController::GetHole(GameObject* model) const {
    for (const Platforms& p : platforms)
        if (model && p.model.get() == model)
            return p.holeModel.get();
    return nullptr;
}

// Works in three steps: LayRoad marks the wanted pieces, all 13 are switched to their marks, and
// GrowRoad scales the result. Without hasRoad every mark stays false, which hides the whole road
// and skips the scaling.
void PlatformController::SetRoadStatus(float /*wait*/, bool animate) {
    // Each piece is switched once to where it ends: a refresh that keeps the road hides and
    // shows nothing.
    std::array<bool, 13> shown{};
    if (hasRoad)
        LayRoad(shown);
    const auto pieces = RoadPieces();
    for (size_t i = 0; i < pieces.size(); ++i)
        SetActive(pieces[i], shown[i]);
    if (hasRoad)
        GrowRoad(animate);
}

// Marks pieces in shown but turns them at once, so their angles are right before SetRoadStatus
// makes them visible. A locked tile marks nothing and so loses its road during play.
void PlatformController::LayRoad(std::array<bool, 13>& shown) {
    const auto pieces = RoadPieces();
    // Finds the piece's index by comparing pointers. An empty slot marks nothing; without the null
    // test it would match every other empty slot.
    auto show = [&](GameObject* piece) {
        for (size_t i = 0; i < pieces.size(); ++i)
            if (piece && pieces[i] == piece)
                shown[i] = true;
    };
    // Normally SetPlatformCorners found it already; a road refreshed on its own still must
    // not treat a locked tile as open.
    if (!unlockableController)
        unlockableController = Ref<UnlockablePlatformController>(
            gameObject().GetComponent<UnlockablePlatformController>());
    const bool playing = IsPlaying(world());
    const bool open =
        !playing || !unlockableController || unlockableController->status == UStatus::Unlocked;
    if (open) {
        const PlatformsController* registry = Registry();
        const float length = registry ? registry->raycastSize : kDefaultProbe;
        Physics& physics = world().System<Physics>();
        const GameObject& me = transform();
        const std::array<Vec3, 4> dirs = {-me.right(), me.right(), me.forward(), -me.forward()};
        std::array<bool, 4> link{}, foreign{};
        int count = 0;
        for (size_t i = 0; i < 4; ++i) {
            // Unlike the neighbour probe, this ray uses the layer mask from the level data.
            const auto hit = physics.Raycast(me.position(), dirs[i], length, raycastLayer.value);
            if (!hit)
                continue;
            GameObject* obj = hit->gameObject();
            const auto* tile = obj->GetComponent<PlatformController>();
            if (!tile) {
                // Something other than a tile always links, but as foreign it gets only the near
                // segment of the road.
                link[i] = foreign[i] = true;
            } else if (tile->hasRoad) {
                const auto* u = obj->GetComponent<UnlockablePlatformController>();
                // Stricter than the ground probe: during play a neighbour with a road but no
                // unlock controller does not link. A tile without a road never links.
                link[i] = !playing || (u && u->status == UStatus::Unlocked);
            }
            count += link[i];
        }
        // Names the indices of dirs, link and segments, so all of these must keep the order left,
        // right, front, back.
        enum { L, R, F, B };
        // A road with no link still shows a stub, made of the end piece and the near front
        // segment.
        if (count == 0) {
            if (RoadEnd)
                RoadEnd->SetLocalEulerAngles(Vec3(-90, 0, 0));
            show(RoadEnd.get());
            show(RoadFront_1.get());
        }
        const std::array<std::pair<GameObject*, GameObject*>, 4> segments = {
            std::pair{RoadLeft_1.get(), RoadLeft_2.get()},
            std::pair{RoadRight_1.get(), RoadRight_2.get()},
            std::pair{RoadFront_1.get(), RoadFront_2.get()},
            std::pair{RoadBack_1.get(), RoadBack_2.get()}};
        // A link to another road tile shows both segments of its side, a foreign link only the
        // first.
        for (size_t i = 0; i < 4; ++i)
            if (link[i]) {
                show(segments[i].first);
                if (!foreign[i])
                    show(segments[i].second);
            }
        auto local = [&](const Ref<GameObject>& piece, Vec3 euler) {
            if (!piece)
                return;
            piece->SetLocalEulerAngles(euler);
            show(piece.get());
        };
        // Sets the angle in world space, while local adds the tile's own turn. The two agree only
        // where the piece's parents are unturned.
        auto worldRot = [&](const Ref<GameObject>& piece, Vec3 euler) {
            if (!piece)
                return;
            piece->SetEulerAngles(euler);
            show(piece.get());
        };
        // The end piece turns toward the single link: front 0, right 90, back 180, left 270.
        if (count == 1) {
            if (link[L])
                local(RoadEnd, Vec3(-90, 270, 0));
            else if (link[R])
                local(RoadEnd, Vec3(-90, 90, 0));
            else if (link[F])
                local(RoadEnd, Vec3(-90, 0, 0));
            else
                local(RoadEnd, Vec3(-90, 180, 0));
        } else if (count == 2) {
            // Opposite links take the straight centre and adjacent ones the corner; right and
            // back, for example, give the corner at 90.
            if (link[F] && link[B])
                local(RoadContinue_Center, Vec3(-90, 90, -90));
            else if (link[L] && link[R])
                worldRot(RoadContinue_Center, Vec3(-90, 0, -90));
            else if (link[L] && link[B])
                local(RoadCorner_Center, Vec3(-90, 180, 0));
            else if (link[R] && link[B])
                local(RoadCorner_Center, Vec3(-90, 90, 0));
            else if (link[L] && link[F])
                local(RoadCorner_Center, Vec3(-90, 270, 0));
            else
                worldRot(RoadCorner_Center, Vec3(-90, 0, 0));
        } else if (count == 3) {
            // With three links the missing side sets the turn of the T piece: no left link gives
            // 90.
            if (!link[B])
                local(RoadT_Center, Vec3(-90, 0, -90));
            else if (!link[F])
                local(RoadT_Center, Vec3(-90, 180, -90));
            else if (!link[L])
                local(RoadT_Center, Vec3(-90, 90, -90));
            else
                local(RoadT_Center, Vec3(-90, 270, -90));
        } else if (count == 4) {
            // Shown without a turn, so the crossing keeps whatever angle it already has.
            show(RoadPlus_Center.get());
        }
    }
}

// Scales the parent of RoadBack_1, which takes everything under that parent with it. If that slot
// is empty, nothing is scaled.
void PlatformController::GrowRoad(bool animate) {
    GameObject* root = RoadBack_1 ? RoadBack_1->parent() : nullptr;
    if (!root)
        return;
    if (animate) {
        // A grow already running (the tile restored and opened again) starts over.
        grow_.Kill();
        // Starts flat in x and z with full height, so the road spreads outward over the ground
        // instead of rising from it.
        root->SetLocalScale(Vec3(0, 1, 0));
        grow_ = tween::Scale(*root, Vec3(1), kRoadGrowSeconds).SetEase(Ease::InCirc);
    } else if (!grow_.IsActive()) {
        // A grow still running keeps going: a neighbour's refresh in the same frame (or the
        // layout pass at start) would otherwise hand the tween a full-size start and the
        // opened road would never be seen growing.
        root->SetLocalScale(Vec3(1));
    }
}

// Reads the tile's present state back into a Look, the reverse of ApplyLook. Walls and road are
// recorded even without a selected model, but ApplyLook uses the walls only when chosen is set.
PlatformController::Look PlatformController::CurrentLook() const {
    Look out;
    if (selectedModel) {
        for (const Platforms& p : platforms)
            if (p.model.get() == selectedModel.get()) {
                out.chosen = true;
                out.model = p.type;
                // Brings the angle to whole degrees from 0 to 359, so equal looks compare equal:
                // -90 becomes 270, and 359.7 rounds to 360 and becomes 0.
                out.yaw = std::round(selectedModel->localEulerAngles().y);
                if (out.yaw < 0)
                    out.yaw += 360;
                if (out.yaw >= 360)
                    out.yaw -= 360;
                break;
            }
    }
    const std::array<std::pair<const char*, std::pair<GameObject*, GameObject*>>, 4> sides = {
        std::pair{"front", std::pair{topCollider1.get(), topCollider2.get()}},
        std::pair{"back", std::pair{downCollider1.get(), downCollider2.get()}},
        std::pair{"left", std::pair{leftCollider1.get(), leftCollider2.get()}},
        std::pair{"right", std::pair{rightCollider1.get(), rightCollider2.get()}}};
    // One active collider is enough to record the side, and ApplyLook then switches both colliders
    // of that side on.
    for (const auto& [name, pair] : sides)
        if ((pair.first && pair.first->activeSelf()) || (pair.second && pair.second->activeSelf()))
            out.walls.emplace_back(name);
    const auto pieces = RoadPieces();
    for (size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i] && pieces[i]->activeSelf()) {
            out.road.emplace_back(kRoadNames[i]);
            const std::string_view n = kRoadNames[i];
            // LayRoad shows exactly one centre or end piece on an open tile, so a single angle is
            // enough. If several were active, the last in kRoadNames order would win.
            if (n.ends_with("_Center") || n == "RoadEnd")
                out.roadCenter = pieces[i]->localEulerAngles();
        }
    for (float& a :
         {std::ref(out.roadCenter.x), std::ref(out.roadCenter.y), std::ref(out.roadCenter.z)}) {
        a = std::round(a);
        // Rounding -0.3 gives negative zero. The comparison is true for both zeros, so the value
        // is stored as plain 0.
        if (a == -0.0f)
            a = 0;
    }
    return out;
}

// The stored look stands in for the active flags and angles the template's children cannot
// carry in a scene file.
void PlatformController::ApplyLook() {
    // Hides all ground models before showing the stored one. It does not set selectedModel; that
    // happens in SetPlatformCorners.
    if (look.chosen && transform().childCount() > 0) {
        for (const auto& child : transform().GetChild(0).children())
            child->SetActive(false);
        for (Platforms& p : platforms)
            if (p.type == look.model && p.model) {
                p.model->SetLocalEulerAngles(Vec3(0, look.yaw, 0));
                p.model->SetActive(true);
                SetActive(p.holeModel, isHole);
                SetActive(p.grassModel, !isHole);
                SetActive(p.grassHoleModel, isHole);
                break;
            }
    }
    auto has = [&](std::string_view side) {
        for (const auto& w : look.walls)
            if (w == side)
                return true;
        return false;
    };
    // Without a chosen model the walls keep the template's state, since an empty list would
    // otherwise take them all down.
    if (look.chosen) {
        SetActive(topCollider1, has("front")), SetActive(topCollider2, has("front"));
        SetActive(downCollider1, has("back")), SetActive(downCollider2, has("back"));
        SetActive(leftCollider1, has("left")), SetActive(leftCollider2, has("left"));
        SetActive(rightCollider1, has("right")), SetActive(rightCollider2, has("right"));
    }
    // Runs for every applied look, so a look with a chosen model but no road names hides all road
    // pieces.
    const auto pieces = RoadPieces();
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i])
            continue;
        bool on = false;
        for (const auto& r : look.road)
            on |= r == kRoadNames[i];
        pieces[i]->SetActive(on);
        const std::string_view n = kRoadNames[i];
        // Only the centre and end pieces take the stored angle, matching what CurrentLook records;
        // the side segments keep theirs.
        if (on && (n.ends_with("_Center") || n == "RoadEnd"))
            pieces[i]->SetLocalEulerAngles(look.roadCenter);
    }
}

}  // namespace tw
