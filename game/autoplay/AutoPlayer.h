// The autoplayer: a bot that plays the loaded island with the pointer alone. Every frame it
// feeds the world's Input the presses and drags a finger would make (the worker's joystick
// maps screen x to world x and screen y to world z, whatever the camera); it reads the world
// only to choose where to go next: a payment area it can pay, a loose coin, a node to mine by
// walking into it, a machine's drop or pick-up area, a grave to dig or to serve. Guidance is
// tapped through. Since every choice is made from the world as it stands, a run picks up
// from whatever the data folder restored.
//
// It prints what it starts from ("autoplay: 2.3 s playing SCENE: 5 of 41 unlockables open,
// 35 Coin; tools: Axe"), one line per unlock ("autoplay: 12.3 s unlocked Land_3"), a line
// should a ledger count ever go below 0, and, once every unlockable in play is open,
// "autoplay: finished in 812.4 s". With TW_AUTOPLAY_TRACE set in the environment it also
// names every new goal on stderr, for a designer wondering where the time goes. When the world
// stops changing for `stuckLimit` seconds it gives up and names the goal it was on.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "game/autoplay/TileGraph.h"
#include "game/state/MaterialType.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/World.h"

namespace tw {

class GameObject;
class GraveController;
class Input;
class MachineController;
class MoneyController;
class OreController;
class ProductMachineController;
class SourceArea;
class UnlockController;
class UnlockableController;
class UnlockablePlatformController;
class WorkerTrigger;

class AutoPlayer : public WorldSystem {
public:
    enum class State : uint8_t { Playing, Finished, Failed };

    explicit AutoPlayer(World& world);

    /// After an input script's events (none are given with the bot), before anything reads
    /// the frame's input.
    int Order() const override { return -900; }
    void BeginFrame() override;
    void ObjectActivityChanged(GameObject& object, bool active) override;
    void ObjectRemoved(GameObject& object) override;

    State state() const { return state_; }
    /// Why the bot gave up: the goal it was on and for how long nothing changed.
    const std::string& failure() const { return failure_; }
    /// Simulated seconds at which the last unlockable opened.
    double finishTime() const { return finishTime_; }
    /// Unlocks seen in this run, in order.
    const std::vector<std::string>& unlocked() const { return unlockedInRun_; }

    /// Seconds of simulated time without any change in the world (ledger, unlocks, graves,
    /// carried stack) after which the bot gives up. A grave cycle on a large island takes
    /// well under a minute; boats and regrowth a few seconds.
    double stuckLimit = 240;
    /// Where the lines go; stdout when empty.
    std::function<void(const std::string&)> print;

    /// Time the bot has spent choosing, steering and keeping its index of the scene up to
    /// date, in seconds of the process's clock.
    double ownSeconds() const { return ownSeconds_; }
    /// The same, in the frame under way or the last one (from the bot's BeginFrame on).
    double lastFrameSeconds() const { return lastFrameSeconds_; }

private:
    enum class Kind : uint8_t { Pay, Coin, Mine, Feed, Pick, Drop, Take, Grave };

    /// What a goal is for, put into words only for the goal taken: `lead`, the material's
    /// name if there is one, `link`, then the name of `named` or the key of `keyed` or `grave`.
    struct Words {
        const char* lead = "";
        int32_t material = -1;
        const char* link = "";
        const GameObject* named = nullptr;
        const UnlockableController* keyed = nullptr;
        const GraveController* grave = nullptr;
    };
    static std::string Text(const Words& words);

    /// A place to stand (or, for a node, to walk into) and why.
    struct Goal {
        Kind kind = Kind::Pay;
        Ref<GameObject> object;
        Vec3 target{0};
        /// The bot stops pushing within this distance of `target`.
        float arrive = 0.8f;
        /// Lower is more urgent.
        int tier = 0;
        Words words;
        /// `words` in words, once the goal is taken.
        std::string what;
    };

    /// A machine with the parts of it the bot walks to, found once.
    struct MachineParts {
        MachineController* machine = nullptr;
        /// Its drop areas, in the order a search of the machine's children meets them.
        std::vector<Ref<SourceArea>> areas;
    };
    /// A product machine with the parts of it the bot walks to, found once.
    struct ProductMachineParts {
        ProductMachineController* machine = nullptr;
        /// The areas the worker stands in, in the order a search of its children meets them.
        std::vector<Ref<WorkerTrigger>> triggers;
    };
    /// The parts of the scene the bot reads, inactive ones included. Built by one walk of the
    /// scene when a scene starts, then kept up to date object by object: an object carrying
    /// one of them that is activated for the first time is added with what lies under it, one
    /// that is removed is dropped (a frame that removes many, as a scene going does, has it
    /// built again). Planning never searches the scene.
    struct SceneIndex {
        std::vector<UnlockableController*> unlockables;
        /// The unlockables that are land tiles or bridges, the walkable map's parts.
        std::vector<UnlockablePlatformController*> tiles;
        std::vector<UnlockController*> pads;
        std::vector<GraveController*> graves;
        std::vector<OreController*> ores;
        std::vector<MachineParts> machines;
        std::vector<ProductMachineParts> productMachines;
        std::vector<MoneyController*> coins;
    };
    const SceneIndex& Index();
    /// True if `object` carries a component the index holds.
    bool Indexed(const GameObject& object);
    /// Adds what `object` and everything under it carry that the index does not hold yet.
    void AddToIndex(GameObject& object);
    void RemoveFromIndex(const GameObject& object);
    /// The unlockables and the open tiles' map, again from the index when it or a tile changed.
    void Refresh();
    void Play();

    /// The bot's own time: from construction to destruction, added to its totals.
    class Clock {
    public:
        explicit Clock(AutoPlayer& bot);
        ~Clock();
        Clock(const Clock&) = delete;
        Clock& operator=(const Clock&) = delete;

    private:
        AutoPlayer& bot_;
        int64_t start_;
    };

    void Say(const std::string& line) const;
    /// Notes unlocks since the last frame; true once every unlockable in play is open.
    bool CheckUnlocks();
    /// Rebuilds the open tiles and the candidate goals from the world.
    void Scan();
    void Plan();
    void AddGoal(Kind kind, GameObject& object, Vec3 target, float arrive, int tier,
                 const Words& words);
    /// What needs producing to get `count` more of material `type` (by value of
    /// MaterialType), up to `depth` production steps back. A machine is fed only once the
    /// worker holds what `count` takes, so a far one is not walked to twice for one batch.
    void Earn(int32_t type, int tier, int depth, int32_t count = 1);
    /// Progress of the world as one number; any change counts as progress.
    uint64_t Fingerprint();
    void Steer();
    void Press(Vec2 direction, float strength);
    void Release();
    /// Taps through a guide on screen while play is paused.
    bool HandlePause();
    /// A ledger count below 0 is a fault of the game, named once per material.
    void WatchLedger();
    bool Reachable(Vec3 target) const;
    std::string GoalText() const;

    World& world_;
    Input& input_;
    State state_ = State::Playing;
    std::string failure_;
    double finishTime_ = 0;

    std::vector<Ref<UnlockableController>> unlockables_;
    /// Those of `unlockables_` not yet seen open, the only ones a frame looks at.
    std::vector<Ref<UnlockableController>> closed_;
    std::set<const UnlockableController*> openSeen_;
    std::vector<std::string> unlockedInRun_;
    bool firstScan_ = true;
    std::string sceneName_;
    std::array<bool, MaterialTypeCount> belowZero_{};
    uint64_t sceneFrame_ = 0;

    autoplay::TileGraph graph_;
    std::vector<Goal> candidates_;
    /// What the cheapest closed unlockable still lacks, for the message when stuck.
    std::string wanting_;
    Goal goal_;
    bool hasGoal_ = false;
    std::vector<Vec3> waypoints_;
    size_t nextWaypoint_ = 0;
    /// Goals that failed to be reached, by object, until a simulated time.
    std::map<const GameObject*, double> blocked_;

    // Pointer state as the bot fed it.
    bool down_ = false;
    Vec2 anchor_{0};
    int framesDown_ = 0;
    int tapCooldown_ = 0;

    // Movement watch: the best distance to the waypoint and when it last improved.
    float bestDistance_ = 1e9f;
    double bestTime_ = 0;
    double sidestepUntil_ = 0;
    Vec2 sidestep_{0};
    int sidesteps_ = 0;

    // World watch.
    uint64_t fingerprint_ = 0;
    double progressTime_ = 0;
    int framesToScan_ = 0;

    SceneIndex index_;
    bool indexDirty_ = true;
    /// Objects whose components the index holds.
    std::unordered_set<const GameObject*> indexedObjects_;
    std::unordered_map<std::type_index, bool> indexedClass_;
    /// Counts changes of the index; what is derived from it notes the count it was made at.
    uint64_t indexChanges_ = 0;
    /// Indexed objects removed in this frame.
    int removedThisFrame_ = 0;
    uint64_t unlockablesAt_ = ~0ull;
    /// What the walkable map was built from: the index's count and the open tiles.
    uint64_t graphAt_ = ~0ull;
    std::vector<bool> graphTiles_;
    double ownSeconds_ = 0;
    double lastFrameSeconds_ = 0;
};

}  // namespace tw
