#include "game/autoplay/AutoPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/graves/GraveController.h"
#include "game/graves/MoneyController.h"
#include "game/guidance/GuiadanceController.h"
#include "game/player/PlayerController.h"
#include "game/production/MachineController.h"
#include "game/production/ProduceController.h"
#include "game/production/ProductMachineController.h"
#include "game/production/SourceArea.h"
#include "game/production/WorkerTrigger.h"
#include "game/resources/MaterialController.h"
#include "game/resources/OreController.h"
#include "game/world/UnlockController.h"
#include "game/world/UnlockableController.h"
#include "game/world/UnlockablePlatformController.h"
#include "platform/input/Input.h"

namespace tw {

namespace {

/// Frames between two plans; goals change slowly, the frame stays cheap.
constexpr int kScanFrames = 15;
/// Indexed objects removed in one frame past which the index is built again instead.
constexpr int kRemovalsPerFrame = 32;
/// Pointer travel for full speed (the joystick reads 10 px as one unit, capped at 10).
constexpr float kFullDrag = 110.0f;
/// A waypoint on the way counts as passed this close.
constexpr float kPassRadius = 1.4f;
/// No nearer to the waypoint for this long: something is in the way.
constexpr double kNoHeadway = 1.2;
constexpr double kSidestepTime = 0.7;
/// Sidesteps before a goal is given up for a while.
constexpr int kSidestepsPerGoal = 6;
constexpr double kBlockTime = 45;
/// Simulated seconds a run may take at most, a guard for a world that changes for ever.
constexpr double kLongestRun = 4 * 3600;

using ToolType = OreController::ToolType;

Vec2 Flat(Vec3 v) {
    return Vec2(v.x, v.z);
}

int32_t Ledger(MaterialType type) {
    if (!GameDataController::Instance)
        return 0;
    return GameDataController::Instance->GameData.GetMaterialCount(type);
}

bool Owns(ToolType tool) {
    PlayerController* worker = PlayerController::instance.get();
    return worker && (tool == ToolType::None || worker->OwnsTool(tool));
}

int Carried(MaterialType type) {
    int n = 0;
    if (PlayerController* worker = PlayerController::instance.get())
        for (const auto& item : worker->stackedObjects)
            if (item && item->material && item->material->type == type)
                ++n;
    return n;
}

bool StackHasRoom() {
    PlayerController* worker = PlayerController::instance.get();
    return worker && static_cast<int32_t>(worker->stackedObjects.size()) <= worker->maxStackSize;
}

std::string Seconds(double t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", t);
    return text;
}

std::string Name(MaterialType type) {
    return std::string(MaterialTypeName(type));
}

}  // namespace

AutoPlayer::AutoPlayer(World& world) : world_(world), input_(world.System<Input>()) {}

void AutoPlayer::Say(const std::string& line) const {
    if (print) {
        print(line);
        return;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

AutoPlayer::Clock::Clock(AutoPlayer& bot)
    : bot_(bot), start_(std::chrono::steady_clock::now().time_since_epoch().count()) {}

AutoPlayer::Clock::~Clock() {
    const auto ticks = std::chrono::steady_clock::duration(
        std::chrono::steady_clock::now().time_since_epoch().count() - start_);
    const double seconds = std::chrono::duration<double>(ticks).count();
    bot_.ownSeconds_ += seconds;
    bot_.lastFrameSeconds_ += seconds;
}

bool AutoPlayer::Indexed(const GameObject& object) {
    for (const auto& c : object.components()) {
        const Component* p = c.get();
        // Objects come and go all game (markers, items, coins): the answer is kept per class,
        // so a new object costs a look-up per component rather than seven casts.
        auto [it, added] = indexedClass_.try_emplace(std::type_index(typeid(*p)), false);
        if (added)
            it->second = dynamic_cast<const UnlockableController*>(p) ||
                         dynamic_cast<const UnlockController*>(p) ||
                         dynamic_cast<const GraveController*>(p) ||
                         dynamic_cast<const OreController*>(p) ||
                         dynamic_cast<const MachineController*>(p) ||
                         dynamic_cast<const ProductMachineController*>(p) ||
                         dynamic_cast<const MoneyController*>(p);
        if (it->second)
            return true;
    }
    return false;
}

void AutoPlayer::ObjectActivityChanged(GameObject& object, bool active) {
    // The index holds inactive objects too: only an object never seen before changes it.
    if (!active || indexDirty_ || state_ != State::Playing || !Indexed(object) ||
        indexedObjects_.count(&object))
        return;
    Clock clock(*this);
    AddToIndex(object);
}

void AutoPlayer::ObjectRemoved(GameObject& object) {
    if (indexDirty_ || !indexedObjects_.count(&object))
        return;
    Clock clock(*this);
    // Each removal looks through the index; a scene going away takes the index with it, and
    // one walk of the next scene is cheaper than a look per object.
    if (++removedThisFrame_ > kRemovalsPerFrame) {
        indexDirty_ = true;
        return;
    }
    RemoveFromIndex(object);
}

namespace {

// What a search of the scene without inactive objects would have found.
bool Live(const Component* c) {
    return c->gameObject().activeInHierarchy();
}

template <typename T>
void Collect(const GameObject& object, std::vector<Ref<T>>& out) {
    for (const auto& c : object.components())
        if (auto* t = dynamic_cast<T*>(c.get()))
            out.emplace_back(t);
    for (const auto& child : object.children())
        Collect(*child, out);
}

}  // namespace

void AutoPlayer::AddToIndex(GameObject& object) {
    if (Indexed(object) && indexedObjects_.insert(&object).second) {
        ++indexChanges_;
        for (const auto& c : object.components()) {
            Component* p = c.get();
            if (auto* u = dynamic_cast<UnlockableController*>(p)) {
                index_.unlockables.push_back(u);
                if (auto* tile = dynamic_cast<UnlockablePlatformController*>(u))
                    index_.tiles.push_back(tile);
            }
            if (auto* pad = dynamic_cast<UnlockController*>(p))
                index_.pads.push_back(pad);
            if (auto* grave = dynamic_cast<GraveController*>(p))
                index_.graves.push_back(grave);
            if (auto* ore = dynamic_cast<OreController*>(p))
                index_.ores.push_back(ore);
            if (auto* m = dynamic_cast<MachineController*>(p)) {
                MachineParts& parts = index_.machines.emplace_back();
                parts.machine = m;
                Collect(object, parts.areas);
            }
            if (auto* m = dynamic_cast<ProductMachineController*>(p)) {
                ProductMachineParts& parts = index_.productMachines.emplace_back();
                parts.machine = m;
                Collect(object, parts.triggers);
            }
            if (auto* coin = dynamic_cast<MoneyController*>(p))
                index_.coins.push_back(coin);
        }
    }
    for (const auto& child : object.children())
        AddToIndex(*child);
}

void AutoPlayer::RemoveFromIndex(const GameObject& object) {
    indexedObjects_.erase(&object);
    ++indexChanges_;
    auto on = [&object](const auto* c) { return &c->gameObject() == &object; };
    std::erase_if(index_.unlockables, on);
    std::erase_if(index_.tiles, on);
    std::erase_if(index_.pads, on);
    std::erase_if(index_.graves, on);
    std::erase_if(index_.ores, on);
    std::erase_if(index_.machines, [&](const MachineParts& m) { return on(m.machine); });
    std::erase_if(index_.productMachines,
                  [&](const ProductMachineParts& m) { return on(m.machine); });
    std::erase_if(index_.coins, on);
}

const AutoPlayer::SceneIndex& AutoPlayer::Index() {
    if (!indexDirty_)
        return index_;
    indexDirty_ = false;
    ++indexChanges_;
    index_ = {};
    indexedObjects_.clear();
    for (GameObject* root : world_.Roots())
        AddToIndex(*root);
    return index_;
}

void AutoPlayer::BeginFrame() {
    lastFrameSeconds_ = 0;
    removedThisFrame_ = 0;
    if (state_ != State::Playing)
        return;
    Clock clock(*this);
    Play();
}

void AutoPlayer::Play() {
    if (state_ != State::Playing)
        return;
    if (--framesToScan_ <= 0 || world_.activeSceneName() != sceneName_) {
        framesToScan_ = kScanFrames;
        Scan();
    }
    if (CheckUnlocks()) {
        state_ = State::Finished;
        finishTime_ = world_.time();
        Release();
        char line[96];
        std::snprintf(line, sizeof line, "autoplay: finished in %.1f s", finishTime_);
        Say(line);
        return;
    }
    WatchLedger();
    const double now = world_.time();
    const bool scanned = framesToScan_ == kScanFrames;
    if (scanned) {
        const uint64_t seen = Fingerprint();
        if (seen != fingerprint_) {
            fingerprint_ = seen;
            progressTime_ = now;
        }
    }
    if (now - progressTime_ > stuckLimit || now > kLongestRun) {
        state_ = State::Failed;
        Release();
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.0f", now - progressTime_);
        failure_ = "autoplay: no progress for " + std::string(seconds) + " s while " + GoalText();
        Say(failure_);
        return;
    }
    if (HandlePause())
        return;
    if (scanned)
        Plan();
    Steer();
}

std::string AutoPlayer::GoalText() const {
    if (!hasGoal_) {
        const std::string text =
            "looking for something to do: nothing reachable to pay, gather or make";
        if (!wanting_.empty())
            return text + " (" + wanting_ + ")";
        for (const auto& u : unlockables_)
            if (u && u->gameObject().activeInHierarchy() &&
                u->status != UnlockableController::Status::Unlocked)
                return text + " (" + u->GetKey() + " is closed with no payment area in reach)";
        return text;
    }
    return goal_.what;
}

bool AutoPlayer::CheckUnlocks() {
    // The first look waits for the scene's start, when every unlockable has resolved its
    // status from its save file.
    if (firstScan_)
        return false;
    // The boot scene has nothing to open; the game scene follows it.
    if (world_.activeSceneName() == GameDataController::kBootScene)
        return false;
    // Only those not seen open yet are looked at; an unlockable never closes again.
    bool allOpen = true;
    size_t kept = 0;
    for (size_t i = 0; i < closed_.size(); ++i) {
        UnlockableController* u = closed_[i].get();
        if (!u)
            continue;
        if (!u->gameObject().activeInHierarchy() ||
            u->status != UnlockableController::Status::Unlocked) {
            allOpen = allOpen && !u->gameObject().activeInHierarchy();
            if (kept != i)
                closed_[kept] = std::move(closed_[i]);
            ++kept;
            continue;
        }
        if (openSeen_.insert(u).second) {
            unlockedInRun_.push_back(u->GetKey());
            char line[160];
            std::snprintf(line, sizeof line, "autoplay: %.1f s unlocked %s", world_.time(),
                          u->GetKey().c_str());
            Say(line);
        }
    }
    closed_.resize(kept);
    return allOpen;
}

uint64_t AutoPlayer::Fingerprint() {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    if (GameDataController::Instance) {
        const Models::GameData& data = GameDataController::Instance->GameData;
        for (int32_t t = 0; t < MaterialTypeCount; ++t)
            mix(static_cast<uint32_t>(data.GetMaterialCount(static_cast<MaterialType>(t))));
        mix(static_cast<uint32_t>(data.TotalLevel));
    }
    for (const auto& u : unlockables_)
        if (u) {
            mix(static_cast<uint64_t>(u->status));
            for (const auto& price : u->priceForUnlocks)
                mix(static_cast<uint32_t>(u->GetPaidPrice(price.rawMaterial)));
        }
    for (GraveController* grave : Index().graves)
        if (Live(grave))
            mix(static_cast<uint64_t>(grave->graveState()) * 1000 +
                static_cast<uint64_t>(grave->currentProgress));
    if (PlayerController* worker = PlayerController::instance.get())
        mix(worker->stackedObjects.size());
    return h;
}

void AutoPlayer::WatchLedger() {
    if (!GameDataController::Instance)
        return;
    // The ledger's own entries: a kind without one counts 0.
    for (const MaterialLedger::Entry& e : GameDataController::Instance->GameData.Materials) {
        const auto t = static_cast<size_t>(e.kind);
        if (e.count < 0 && t < belowZero_.size() && !belowZero_[t]) {
            belowZero_[t] = true;
            Say("autoplay: " + Seconds(world_.time()) + " s ledger below 0: " + Name(e.kind) + " " +
                std::to_string(e.count));
        }
    }
}

bool AutoPlayer::HandlePause() {
    LevelController* level = LevelController::instance.get();
    PlayerController* worker = PlayerController::instance.get();
    const bool open = level && level->playing && worker && worker->GatesOpen();
    if (open)
        return false;
    // A press made while play is paused never reaches the worker; lift the finger and press
    // again once play runs.
    if (down_) {
        Release();
        return true;
    }
    if (tapCooldown_ > 0) {
        --tapCooldown_;
        return true;
    }
    GuiadanceController* guidance = level ? level->guiadanceController.get() : nullptr;
    if (guidance && guidance->isActive) {
        // Once to show the whole text, once more to move on: as a reader who taps twice.
        input_.PointerDown(static_cast<float>(world_.screenWidth) * 0.5f,
                           static_cast<float>(world_.screenHeight) * 0.75f);
        input_.PointerUp();
        tapCooldown_ = 20;
    }
    return true;
}

bool AutoPlayer::Reachable(Vec3 target) const {
    PlayerController* worker = PlayerController::instance.get();
    if (!worker)
        return false;
    const autoplay::Cell from = graph_.CellOf(worker->transform().position());
    const autoplay::Cell to = graph_.CellOf(target);
    if (!graph_.IsOpen(to))
        return false;
    return !graph_.IsOpen(from) || graph_.Connected(from, to);
}

std::string AutoPlayer::Text(const Words& words) {
    std::string text = words.lead;
    if (words.material >= 0)
        text += Name(static_cast<MaterialType>(words.material));
    text += words.link;
    if (words.named)
        text += words.named->name;
    else if (words.keyed)
        text += words.keyed->GetKey();
    else if (words.grave)
        text += words.grave->GetKey();
    return text;
}

void AutoPlayer::AddGoal(Kind kind, GameObject& object, Vec3 target, float arrive, int tier,
                         const Words& words) {
    const auto blocked = blocked_.find(&object);
    if (blocked != blocked_.end() && blocked->second > world_.time())
        return;
    if (!Reachable(target))
        return;
    Goal g;
    g.kind = kind;
    g.object = &object;
    g.target = target;
    g.arrive = arrive;
    g.tier = tier;
    g.words = words;
    candidates_.push_back(std::move(g));
}

void AutoPlayer::Scan() {
    if (world_.activeSceneName() != sceneName_) {
        // A new scene: its objects are new, and its save files are read at its start.
        sceneName_ = world_.activeSceneName();
        sceneFrame_ = world_.frameCount();
        firstScan_ = true;
        openSeen_.clear();
        blocked_.clear();
        hasGoal_ = false;
        indexDirty_ = true;
    }
    if (world_.frameCount() < sceneFrame_ + 2)
        return;
    Refresh();
    if (firstScan_) {
        // What the data folder restored was opened by an earlier run, not this one.
        size_t inPlay = 0;
        for (const auto& u : unlockables_) {
            if (!u->gameObject().activeInHierarchy())
                continue;
            ++inPlay;
            if (u->status == UnlockableController::Status::Unlocked)
                openSeen_.insert(u.get());
        }
        firstScan_ = false;
        std::string line = "autoplay: " + Seconds(world_.time()) + " s playing " + sceneName_ +
                           ": " + std::to_string(openSeen_.size()) + " of " +
                           std::to_string(inPlay) + " unlockables open, " +
                           std::to_string(Ledger(MaterialType::Coin)) + " Coin; tools:";
        const char* names[] = {"Axe", "Hammer", "Pickaxe", "Shovel"};
        for (int t = 0; t < 4; ++t)
            if (Owns(static_cast<ToolType>(t)))
                line += std::string(" ") + names[t];
        if (sceneName_ != GameDataController::kBootScene)
            Say(line);
        progressTime_ = world_.time();
    }
}

void AutoPlayer::Refresh() {
    const SceneIndex& index = Index();
    if (unlockablesAt_ != indexChanges_) {
        unlockablesAt_ = indexChanges_;
        unlockables_.assign(index.unlockables.begin(), index.unlockables.end());
        closed_.clear();
        for (const auto& u : unlockables_)
            if (!openSeen_.count(u.get()))
                closed_.push_back(u);
    }
    // The map changes only when a tile opens, appears or goes.
    bool changed = graphAt_ != indexChanges_ || graphTiles_.size() != 2 * index.tiles.size();
    graphTiles_.resize(2 * index.tiles.size());
    for (size_t i = 0; i < index.tiles.size(); ++i) {
        const UnlockablePlatformController* tile = index.tiles[i];
        const bool live = tile->gameObject().activeInHierarchy();
        const bool open = tile->status == UnlockableController::Status::Unlocked;
        changed = changed || graphTiles_[2 * i] != live || graphTiles_[2 * i + 1] != open;
        graphTiles_[2 * i] = live;
        graphTiles_[2 * i + 1] = open;
    }
    if (!changed)
        return;
    graphAt_ = indexChanges_;
    bool haveOrigin = false;
    for (UnlockablePlatformController* tile : index.tiles) {
        if (!tile->gameObject().activeInHierarchy())
            continue;
        if (!haveOrigin) {
            graph_.Clear(tile->transform().position());
            haveOrigin = true;
        }
        if (tile->status != UnlockableController::Status::Unlocked)
            continue;
        const autoplay::Cell cell = graph_.CellOf(tile->transform().position());
        if (tile->unlockType == UnlockableController::UnlockType::Bridge) {
            const Vec3 span = tile->transform().right();
            graph_.AddBridge(cell, std::abs(span.x) > std::abs(span.z));
        } else {
            graph_.AddLand(cell);
        }
    }
    if (!haveOrigin)
        graph_.Clear(Vec3(0));
}

void AutoPlayer::Earn(int32_t typeValue, int tier, int depth, int32_t count) {
    if (depth <= 0)
        return;
    count = std::max<int32_t>(count, 1);
    const auto type = static_cast<MaterialType>(typeValue);
    if (type == MaterialType::Coin) {
        // Coins come from finished graves: serve the one furthest along.
        std::vector<GraveController*> graves;
        for (GraveController* g : Index().graves)
            if (Live(g) && g->graveState() != GraveState::fullyCompleted &&
                Reachable(g->transform().position()))
                graves.push_back(g);
        bool wantCoffin = false, wantStone = false;
        int waitingForCoffin = 0;
        GraveController* toDig = nullptr;
        for (GraveController* g : graves) {
            const Vec3 at = g->transform().position();
            switch (g->graveState()) {
                case GraveState::digged:
                    if (Carried(MaterialType::Coffin) > 0)
                        AddGoal(Kind::Grave, g->gameObject(), at, 0.5f, tier,
                                {.lead = "bringing a coffin to grave ", .grave = g});
                    else
                        wantCoffin = true;
                    ++waitingForCoffin;
                    break;
                case GraveState::coffinCompleted:
                    if (!g->hasTombStone)
                        break;  // finishes by itself
                    if (Carried(MaterialType::TombStone) > 0)
                        AddGoal(Kind::Grave, g->gameObject(), at, 0.5f, tier,
                                {.lead = "setting a tombstone on grave ", .grave = g});
                    else
                        wantStone = true;
                    break;
                case GraveState::original:
                    if (!toDig)
                        toDig = g;
                    break;
                default:
                    break;
            }
        }
        // One grave is dug ahead while its coffin is made; more would only wait.
        if (!wantStone && waitingForCoffin < 2 && toDig && Owns(ToolType::Shovel))
            AddGoal(Kind::Grave, toDig->gameObject(), toDig->transform().position(), 0.5f, tier + 1,
                    {.lead = "digging grave ", .grave = toDig});
        if (wantCoffin && Carried(MaterialType::Coffin) == 0)
            Earn(static_cast<int32_t>(MaterialType::Coffin), tier + 1, depth - 1);
        // A grave waiting for its coffin will want a tombstone next: one is fetched on the
        // way when it is as near as the coffin's work.
        if ((wantStone || (wantCoffin && waitingForCoffin > 0)) &&
            Carried(MaterialType::TombStone) == 0)
            Earn(static_cast<int32_t>(MaterialType::TombStone), tier + 1, depth - 1);
        return;
    }
    // Nodes that yield it, with a tool the worker owns.
    for (OreController* ore : Index().ores) {
        if (!Live(ore))
            continue;
        // Not _canMine: that also waits out the half second between two hits, and a node
        // that seems spent between its hits would send the worker off to another.
        if (!ore->rawMaterial || ore->rawMaterial->type != type || !ore->canMine ||
            ore->currentCapacity <= 1 || !Owns(ore->toolType))
            continue;
        AddGoal(Kind::Mine, ore->gameObject(), ore->transform().position(), 1.9f, tier + 1,
                {.lead = "mining ",
                 .material = typeValue,
                 .link = " at ",
                 .named = &ore->gameObject()});
    }
    // Converters that make it.
    for (const MachineParts& parts : Index().machines) {
        MachineController* m = parts.machine;
        if (!Live(m))
            continue;
        // A machine restored as bought after a restart may not report itself opened, yet its
        // drop area works: going by its unlockable keeps the bot from waiting on it for ever.
        const bool bought =
            m->opened() || !m->unlockableController ||
            m->unlockableController->status == UnlockableController::Status::Unlocked;
        if (!bought || !m->product || m->product->type != type || !m->source)
            continue;
        ProduceController* pile = m->produceController.get();
        if (pile && pile->productCount() > 0 && StackHasRoom() &&
            pile->gameObject().activeInHierarchy())
            AddGoal(Kind::Pick, pile->gameObject(), pile->transform().position(), 0.6f, tier,
                    {.lead = "taking ",
                     .material = typeValue,
                     .link = " off the pile of ",
                     .named = &m->gameObject()});
        const bool room = m->maxSize < 0 || !pile || pile->productCount() <= m->maxSize;
        SourceArea* area = nullptr;
        for (const auto& a : parts.areas)
            if (a && a->gameObject().activeInHierarchy()) {
                area = a.get();
                break;
            }
        if (area) {
            // Enough for all that is wanted in one visit, not a drop per unit mined.
            const int32_t per = std::max<int32_t>(m->productCount, 1);
            const int32_t wanted = m->sourceCount * ((count + per - 1) / per);
            const int32_t held = Ledger(m->source->type);
            if (held >= wanted && room && m->pendingProductions() == 0)
                AddGoal(Kind::Feed, area->gameObject(), area->transform().position(), 0.6f, tier,
                        {.lead = "feeding ",
                         .material = static_cast<int32_t>(m->source->type),
                         .link = " to ",
                         .named = &m->gameObject()});
            else if (m->pendingProductions() == 0)
                Earn(static_cast<int32_t>(m->source->type), tier + 1, depth - 1, wanted - held);
        }
    }
    // Product machines that make it.
    for (const ProductMachineParts& parts : Index().productMachines) {
        ProductMachineController* m = parts.machine;
        if (!Live(m))
            continue;
        if (!m->getMaterial || m->getMaterial->type != type)
            continue;
        GameObject* pick = m->pickArea ? m->pickArea->parent() : nullptr;
        GameObject* drop = nullptr;
        for (const auto& t : parts.triggers)
            if (t && t->gameObject().activeInHierarchy() && &t->gameObject() != pick)
                drop = &t->gameObject();
        if (!m->spawnedObjects.empty() && pick && StackHasRoom()) {
            AddGoal(Kind::Take, *pick, pick->position(), 0.6f, tier,
                    {.lead = "collecting ",
                     .material = typeValue,
                     .link = " at ",
                     .named = &m->gameObject()});
            continue;
        }
        if (m->productCount > 0 || m->producing)
            continue;  // on its way: wait for it, or do something else meanwhile
        // Corpses come by boat; the worker brings the rest, all of it in one trip.
        bool covered = true, brought = true;
        for (const auto& need : m->needMaterials) {
            if (!need.type)
                continue;
            const int32_t have = need.tempCapacity + Ledger(need.type->type);
            if (have >= need.needCount)
                continue;
            covered = false;
            if (need.type->type == MaterialType::Corpse)
                continue;
            brought = false;
            Earn(static_cast<int32_t>(need.type->type), tier + 1, depth - 1, need.needCount - have);
        }
        bool canAdd = false;
        for (const auto& need : m->needMaterials)
            if (need.type && Ledger(need.type->type) > 0 && need.tempCapacity < need.needCount &&
                need.type->type != MaterialType::Corpse)
                canAdd = true;
        if (drop && brought && (covered || canAdd))
            AddGoal(Kind::Drop, *drop, drop->position(), 0.6f, tier + (covered ? 0 : 1),
                    {.lead = "feeding ", .named = &m->gameObject()});
    }
}

void AutoPlayer::Plan() {
    candidates_.clear();
    PlayerController* worker = PlayerController::instance.get();
    if (!worker)
        return;
    const Vec3 here = worker->transform().position();
    // Payment areas: those paid in full now first (chests before land, as they hand out the
    // tools the rest needs), then the cheapest of the rest decides what to earn.
    std::vector<std::pair<int32_t, UnlockController*>> toEarn;
    std::vector<std::pair<UnlockController*, bool>> pads;
    for (UnlockController* pad : Index().pads) {
        if (!Live(pad))
            continue;
        UnlockableController* u = pad->unlockableController.get();
        if (!u || u->status != UnlockableController::Status::Locked)
            continue;
        int32_t shortBy = 0;
        bool partly = false;
        for (const auto& price : u->priceForUnlocks) {
            if (!price.rawMaterial)
                continue;
            const int32_t left = u->GetCurrentPrice(price.rawMaterial);
            const int32_t have = Ledger(price.rawMaterial->type);
            shortBy += std::max(0, left - have);
            partly = partly || (left > 0 && have > 0);
        }
        const bool chest = u->unlockType == UnlockableController::UnlockType::Chest;
        if (shortBy == 0) {
            AddGoal(Kind::Pay, pad->gameObject(), pad->transform().position(), 0.7f, chest ? 0 : 1,
                    {.lead = "paying for ", .keyed = u});
        } else {
            pads.emplace_back(pad, partly);
            if (Reachable(pad->transform().position()))
                toEarn.emplace_back(shortBy, pad);
        }
    }
    for (MoneyController* coin : Index().coins)
        if (Live(coin) && !coin->picked && !coin->credited())
            AddGoal(Kind::Coin, coin->gameObject(), coin->transform().position(), 0.8f, 2,
                    {.lead = "picking up ", .named = &coin->gameObject()});
    // Work under way is finished first: a carried coffin or stone goes to its grave.
    Earn(static_cast<int32_t>(MaterialType::Coin), 3, 5);
    // Save up for the cheapest price the island can yield now; one it cannot (a machine still
    // closed, a tool still in its chest) waits while a dearer one opens the way.
    wanting_.clear();
    std::stable_sort(toEarn.begin(), toEarn.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [shortBy, pad] : toEarn) {
        UnlockableController* u = pad->unlockableController.get();
        const size_t before = candidates_.size();
        for (const auto& price : u->priceForUnlocks) {
            if (!price.rawMaterial)
                continue;
            const int32_t lacking =
                u->GetCurrentPrice(price.rawMaterial) - Ledger(price.rawMaterial->type);
            if (lacking <= 0)
                continue;
            Earn(static_cast<int32_t>(price.rawMaterial->type), 4, 5);
            if (wanting_.empty())
                wanting_ = u->GetKey() + " needs " + std::to_string(lacking) + " " +
                           Name(price.rawMaterial->type) + " more";
        }
        if (candidates_.size() > before)
            break;
    }
    // Nothing else to do: put what there is toward a price.
    for (auto [pad, partly] : pads)
        if (partly)
            AddGoal(Kind::Pay, pad->gameObject(), pad->transform().position(), 0.7f, 9,
                    {.lead = "paying toward ", .keyed = pad->unlockableController.get()});

    if (candidates_.empty()) {
        hasGoal_ = false;
        return;
    }
    auto score = [&here](const Goal& g) {
        return static_cast<float>(g.tier) * 1000.0f + glm::length(Flat(g.target - here));
    };
    const Goal* best = &candidates_.front();
    for (const Goal& g : candidates_)
        if (score(g) < score(*best))
            best = &g;
    // Keep the goal under way while it is still wanted and as urgent as the best.
    if (hasGoal_)
        for (const Goal& g : candidates_)
            if (g.object.get() == goal_.object.get() && g.kind == goal_.kind &&
                g.tier <= best->tier) {
                goal_.target = g.target;
                return;
            }
    goal_ = *best;
    goal_.what = Text(goal_.words);
    hasGoal_ = true;
    if (std::getenv("TW_AUTOPLAY_TRACE"))
        std::fprintf(stderr, "trace %.1f goal %s\n", world_.time(), goal_.what.c_str());
    waypoints_ = graph_.Waypoints(here, goal_.target);
    if (waypoints_.empty())
        waypoints_ = {goal_.target};
    nextWaypoint_ = 0;
    bestDistance_ = 1e9f;
    bestTime_ = world_.time();
    sidesteps_ = 0;
}

void AutoPlayer::Steer() {
    PlayerController* worker = PlayerController::instance.get();
    if (!worker || !hasGoal_ || !goal_.object) {
        Release();
        return;
    }
    const Vec3 here = worker->transform().position();
    const double now = world_.time();
    if (nextWaypoint_ + 1 < waypoints_.size())
        waypoints_.back() = goal_.target;
    while (nextWaypoint_ + 1 < waypoints_.size() &&
           glm::length(Flat(waypoints_[nextWaypoint_] - here)) < kPassRadius) {
        ++nextWaypoint_;
        bestDistance_ = 1e9f;
        bestTime_ = now;
    }
    const bool last = nextWaypoint_ + 1 >= waypoints_.size();
    const Vec3 aim = last ? goal_.target : waypoints_[nextWaypoint_];
    const Vec2 toAim = Flat(aim - here);
    const float distance = glm::length(toAim);
    if (last && distance < goal_.arrive) {
        // There: stand still and let the area, pile, grave or node do its work.
        Release();
        bestTime_ = now;
        return;
    }
    if (distance < bestDistance_ - 0.25f) {
        bestDistance_ = distance;
        bestTime_ = now;
        sidesteps_ = std::max(0, sidesteps_ - 1);
    }
    if (now < sidestepUntil_) {
        Press(sidestep_, 1.0f);
        return;
    }
    if (now - bestTime_ > kNoHeadway) {
        if (++sidesteps_ > kSidestepsPerGoal) {
            blocked_[goal_.object.get()] = now + kBlockTime;
            hasGoal_ = false;
            Release();
            framesToScan_ = 0;
            return;
        }
        // Round whatever is in the way: a quarter turn, to alternate sides, a little back.
        const Vec2 d = distance > 0 ? toAim / distance : Vec2(1, 0);
        const float side = (sidesteps_ % 2) ? 1.0f : -1.0f;
        sidestep_ = glm::normalize(Vec2(-d.y, d.x) * side - d * 0.3f);
        sidestepUntil_ = now + kSidestepTime;
        bestTime_ = now + kSidestepTime;
        bestDistance_ = 1e9f;
        Press(sidestep_, 1.0f);
        return;
    }
    // Slow down toward where the worker must stop; the push carries it on a little.
    const float strength = last ? std::clamp(distance / 3.0f, 0.3f, 1.0f) : 1.0f;
    Press(toAim / std::max(distance, 1e-4f), strength);
}

void AutoPlayer::Press(Vec2 direction, float strength) {
    PlayerController* worker = PlayerController::instance.get();
    if (down_ && worker && !worker->pressed && framesDown_ > 2) {
        // The press went unseen (play paused at that moment): lift and press again.
        Release();
        return;
    }
    if (!down_) {
        anchor_ = Vec2(static_cast<float>(world_.screenWidth) * 0.5f,
                       static_cast<float>(world_.screenHeight) * 0.4f);
        input_.PointerDown(anchor_.x, anchor_.y);
        down_ = true;
        framesDown_ = 0;
        return;
    }
    ++framesDown_;
    // Screen x is world x and screen y (up) is world z for the joystick.
    const Vec2 at = anchor_ + direction * (kFullDrag * strength);
    input_.PointerMove(at.x, at.y);
}

void AutoPlayer::Release() {
    if (!down_)
        return;
    input_.PointerUp();
    down_ = false;
    framesDown_ = 0;
}

}  // namespace tw
