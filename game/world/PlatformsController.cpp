/*
 * Start resolves the whole island in one pass: it indexes the tiles, opens the unlockables with
 * resolving_ raised, then refreshes the neighbours and sets the grass once. After that, a tile's
 * model change runs through MarkGrassDirty, which collects tile indices, and the next SetGrass
 * sweeps only those. The indices are positions in sortedPlatforms and are shared by corner_,
 * dirty_, dirtyList_ and cells_, so reordering that vector calls for BuildGrassIndex again. While
 * allDirty_ is set, single marks are dropped, because the next sweep covers the full list.
 */
#include "game/world/PlatformsController.h"

#include <algorithm>
#include <cmath>

#include "game/world/PlatformController.h"
#include "game/world/UnlockableController.h"
#include "game/world/UnlockablePlatformController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace tw {

namespace {
// The corner box sits over the front-left corner, where the tile meets three others.
constexpr Vec3 kCornerOffset{-9, 5, 9};
constexpr Vec3 kCornerHalfExtents{3, 3, 3};
constexpr float kCornerSweep = 3;
// Unit length, so kCornerSweep is the true distance: 3 along this diagonal moves the box about
// 1.73 on each axis.
const Vec3 kCornerDirection = glm::normalize(Vec3(-1, 1, 1));
constexpr float kCellSize = 8;

// Floor, not truncation, keeps cells even across zero: -0.5 falls in cell -1, while a plain cast
// would put it in cell 0 with 0.5.
int CellOf(float v) {
    return static_cast<int>(std::floor(v / kCellSize));
}

Bounds Union(const Bounds& a, const Bounds& b) {
    const Vec3 lo = glm::min(a.min(), b.min());
    const Vec3 hi = glm::max(a.max(), b.max());
    return Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}
}  // namespace

void PlatformsController::Reflect(TypeBuilder<PlatformsController>& t) {
    t.Field("disablePlatformNames", &PlatformsController::disablePlatformNames);
    t.Field("raycastSize", &PlatformsController::raycastSize);
    t.Method("SetGrass", &PlatformsController::SetGrass);
}
TW_REGISTER_COMPONENT(PlatformsController)

void PlatformsController::Start() {
    sortedPlatforms = gameObject().GetComponentsInChildren<PlatformController>();
    unlockableControllers = gameObject().GetComponentsInChildren<UnlockableController>();
    // Must precede the unlocking below, since opening tiles may already mark grass.
    BuildGrassIndex();
    // Later entries may remove or deactivate earlier ones' objects; hold references.
    std::vector<Ref<UnlockableController>> list(unlockableControllers.begin(),
                                                unlockableControllers.end());
    // Opened one by one, every tile would refresh its open neighbours as it opens, so most
    // tiles would be refreshed once per open neighbour, each refresh probing the physics world
    // again. The last of those refreshes is the one that counts, and it sees what this pass
    // at the end sees.
    resolving_ = true;
    for (const auto& u : list)
        if (u)
            u->SetUnlock();
    resolving_ = false;
    // Has to follow the clearing of resolving_: tiles hold back neighbour refreshes while it is
    // set, and SetGrass would return at once.
    RefreshEveryNeighbour();
    SetGrass();
}

void PlatformsController::RefreshEveryNeighbour() {
    std::vector<Ref<UnlockablePlatformController>> list;
    for (UnlockableController* u : unlockableControllers)
        if (auto* p = dynamic_cast<UnlockablePlatformController*>(u))
            list.emplace_back(p);
    // An entry may be gone or inactive by now, or be removed by an earlier refresh in this loop,
    // hence the check on each turn.
    for (const auto& u : list)
        if (u && u->gameObject().activeInHierarchy())
            u->RefreshAsNeighbour();
}

// Files each tile under every cell its corner box covers. A tile at the origin gets a box from
// about -13.74 to -5.99 in x and 5.99 to 13.74 in z, so it lands in the four cells x -2..-1, z
// 0..1.
void PlatformsController::BuildGrassIndex() {
    corner_.clear();
    cells_.clear();
    indexOf_.clear();
    dirty_.assign(sortedPlatforms.size(), 0);
    dirtyList_.clear();
    for (size_t i = 0; i < sortedPlatforms.size(); ++i) {
        const Vec3 start = sortedPlatforms[i]->transform().position() + kCornerOffset;
        const Bounds a{start, kCornerHalfExtents};
        const Bounds b{start + kCornerDirection * kCornerSweep, kCornerHalfExtents};
        // The union of the start and end boxes encloses the whole sweep. It is somewhat larger,
        // which can only cost an extra probe, not miss a tile.
        Bounds box = Union(a, b);
        box.extents += Vec3(0.01f);  // touching counts as a hit
        corner_.push_back(box);
        indexOf_[sortedPlatforms[i]] = i;
        for (int x = CellOf(box.min().x); x <= CellOf(box.max().x); ++x)
            for (int z = CellOf(box.min().z); z <= CellOf(box.max().z); ++z)
                cells_[Cell{x, z}].push_back(i);
    }
    allDirty_ = true;
}

// Reads the colliders as they are now, which is why it is needed on both sides of a model change:
// the first call reaches tiles that lose a hit, the second those that gain one.
void PlatformsController::MarkGrassDirty(PlatformController& tile) {
    if (allDirty_)
        return;
    const auto own = indexOf_.find(&tile);
    if (own == indexOf_.end()) {
        allDirty_ = true;  // a tile the registry has not indexed: fall back to every tile
        return;
    }
    // The flag keeps an index from being listed twice when its box spans several cells.
    auto mark = [&](size_t i) {
        if (!dirty_[i]) {
            dirty_[i] = 1;
            dirtyList_.push_back(i);
        }
    };
    // Marked before the collider check, as the tile's own grass and hole depend on its model even
    // if it has no active collider.
    mark(own->second);
    const int layer = NameToLayer("Platforms");
    bool any = false;
    Bounds reach;
    for (Collider* c : tile.gameObject().GetComponentsInChildren<Collider>(true)) {
        // Keeps to the layer SetGrassOf sweeps; other colliders cannot change its result.
        if (c->gameObject().layer != layer || !c->gameObject().activeInHierarchy() || !c->enabled())
            continue;
        reach = any ? Union(reach, c->bounds()) : c->bounds();
        any = true;
    }
    if (!any)
        return;
    for (int x = CellOf(reach.min().x); x <= CellOf(reach.max().x); ++x)
        for (int z = CellOf(reach.min().z); z <= CellOf(reach.max().z); ++z) {
            const auto it = cells_.find(Cell{x, z});
            if (it == cells_.end())
                continue;
            for (size_t i : it->second)
                if (corner_[i].Intersects(reach))
                    mark(i);
        }
}

void PlatformsController::SetGrass() {
    if (resolving_)
        return;  // the start's own call at its end sets every tile marked meanwhile
    if (probeEveryTile || allDirty_ || dirty_.size() != sortedPlatforms.size()) {
        SetGrassAll();
        return;
    }
    // Restores hierarchy order, the order SetGrassAll works in.
    std::sort(dirtyList_.begin(), dirtyList_.end());
    // List and flags are emptied before the sweeps, so a mark made during them is kept for the
    // next call. The clear gives the moved-from vector a defined state.
    const std::vector<size_t> list = std::move(dirtyList_);
    dirtyList_.clear();
    for (size_t i : list)
        dirty_[i] = 0;
    for (size_t i : list)
        if (sortedPlatforms[i]->selectedModel)
            SetGrassOf(*sortedPlatforms[i]);
}

void PlatformsController::SetGrassAll() {
    allDirty_ = false;
    std::fill(dirty_.begin(), dirty_.end(), 0);
    dirtyList_.clear();
    for (PlatformController* tile : sortedPlatforms)
        if (tile->selectedModel)
            SetGrassOf(*tile);
}

// Needs a selected model, which both callers check. Counts distinct tiles rather than hits, so
// several colliders of one tile count once.
void PlatformsController::SetGrassOf(PlatformController& tile) {
    ++probes_;
    const auto hits = world().System<Physics>().BoxCastAll(
        tile.transform().position() + kCornerOffset, kCornerHalfExtents, kCornerDirection,
        Identity(), kCornerSweep, 1u << NameToLayer("Platforms"));
    std::vector<const GameObject*> tiles = {&tile.gameObject()};
    for (const RaycastHit& hit : hits) {
        const auto* owner = hit.gameObject()->GetComponentInParent<PlatformController>();
        if (owner && std::find(tiles.begin(), tiles.end(), &owner->gameObject()) == tiles.end())
            tiles.push_back(&owner->gameObject());
    }
    // The list starts with the tile itself, so three others must be hit.
    if (tile.Grass)
        tile.Grass->SetActive(tiles.size() >= 4);
    tile.RotateHole(tile.selectedModel.get());
}

}  // namespace tw
