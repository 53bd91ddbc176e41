// The shipped island as a level designer checks it: the layout pass would change nothing, a
// fresh game owns no tool and every tool comes from its own chest, and no order of purchases
// a player can make leaves the island stuck. The purchase check plays the island's economy
// on paper from what the scene holds: materials are endless once a node of them stands on an
// open tile and its tool is owned; coins are not, they come from the loose coins on open
// tiles and from graves, which pay only once shovel, sawmill, stonemason and coffin workshop
// are all open. Many random orders, with coins paid into whatever price is in reach, must
// each end with every unlockable open.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "game/flow/GameDataController.h"
#include "game/graves/GraveController.h"
#include "game/graves/MoneyController.h"
#include "game/guidance/GuidanceItemController.h"
#include "game/player/PlayerController.h"
#include "game/production/MachineController.h"
#include "game/production/ProductMachineController.h"
#include "game/resources/OreController.h"
#include "game/world/ChestController.h"
#include "game/world/UnlockController.h"
#include "game/world/UnlockableController.h"
#include "platform/physics/Collider.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/Storage.h"
#include "support/RunCommand.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

constexpr const char* kIsland = "Scenes/Concept/Concept6";
// What a finished grave pays.
constexpr int kGravePay = 5;

using Tool = OreController::ToolType;

// One unlockable as the economy sees it.
struct Lot {
    std::string key;
    UnlockableController::UnlockType type{};
    std::vector<std::pair<MaterialType, int>> price;
    int blockedBy = -1;
    Tool gives = Tool::None;
    // Endless materials its opening makes minable, with the tool each needs.
    std::vector<std::pair<MaterialType, Tool>> nodes;
    int looseCoins = 0;
    int graves = 0;
    // Which machine it opens, if any.
    MaterialType makes = MaterialType::Wood;
    bool machine = false;
};

UnlockableController* Owner(GameObject& o) {
    for (GameObject* p = &o; p; p = p->parent())
        if (auto* u = p->GetComponent<UnlockableController>())
            return u;
    return nullptr;
}

class IslandLevelTest : public ::testing::Test {
protected:
    void Load(const char* scene) {
        world.reset();
        WorldSettings s;
        s.assetRoot = GameAssetRoot();
        s.dataRoot = data.path();
        world = std::make_unique<World>(s);
        ::tw::Status loaded = world->LoadSceneNow(scene);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
    }

    // The island's unlockables in key order, with what stands on each.
    std::vector<Lot> Lots() {
        std::vector<UnlockableController*> us =
            world->FindObjectsOfType<UnlockableController>(true);
        std::sort(us.begin(), us.end(), [](auto* a, auto* b) { return a->index < b->index; });
        std::map<const UnlockableController*, int> at;
        std::vector<Lot> lots;
        for (auto* u : us) {
            at[u] = static_cast<int>(lots.size());
            Lot l;
            l.key = u->unlockKey;
            l.type = u->unlockType;
            for (const auto& p : u->priceForUnlocks) {
                EXPECT_NE(p.rawMaterial, nullptr) << l.key;
                if (p.rawMaterial)
                    l.price.emplace_back(p.rawMaterial->type, p.materialCount);
            }
            if (auto* chest = u->gameObject().GetComponent<ChestController>())
                l.gives = chest->showTool;
            lots.push_back(l);
        }
        for (auto* u : us)
            if (u->blockedBy)
                lots[at[u]].blockedBy = at.count(u->blockedBy.get()) ? at[u->blockedBy.get()] : -2;
        auto lotOf = [&](GameObject& o) -> Lot* {
            UnlockableController* u = Owner(o);
            return u && at.count(u) ? &lots[at[u]] : nullptr;
        };
        for (auto* n : world->FindObjectsOfType<OreController>(true))
            if (Lot* l = lotOf(n->gameObject()); l && n->rawMaterial)
                l->nodes.emplace_back(n->rawMaterial->type, n->toolType);
        for (auto* c : world->FindObjectsOfType<MoneyController>(true))
            if (Lot* l = lotOf(c->gameObject()))
                l->looseCoins += c->moneyAmount;
        for (auto* g : world->FindObjectsOfType<GraveController>(true))
            if (Lot* l = lotOf(g->gameObject()))
                ++l->graves;
        for (auto* m : world->FindObjectsOfType<MachineController>(true))
            if (Lot* l = lotOf(m->gameObject()); l && m->product) {
                l->machine = true;
                l->makes = m->product->type;
            }
        for (auto* m : world->FindObjectsOfType<ProductMachineController>(true))
            if (Lot* l = lotOf(m->gameObject()); l && m->getMaterial) {
                l->machine = true;
                l->makes = m->getMaterial->type;
            }
        return lots;
    }

    TempFolder data;
    std::unique_ptr<World> world;
};

// Named by their files, as a designer would: no key would change, no look is stale, and a
// plain run would leave every byte as it is.
TEST_F(IslandLevelTest, TheLayoutPassWouldChangeNothingInTheShippedScenes) {
    for (const char* scene : {kIsland, "SmallIsland", "Graveyard"}) {
        const auto file = GameAssetRoot() / "scenes" / (std::string(scene) + ".json");
        const CommandRun run =
            RunCommand(std::string(TW_LAYOUT_EXE) + " --check '" + file.string() + "' 2>&1");
        EXPECT_EQ(run.status, 0) << scene << "\n" << run.out;
    }
}

TEST_F(IslandLevelTest, AFreshGameOwnsNoToolAndEachToolHasOneChest) {
    for (const char* scene : {"Start", kIsland}) {
        Load(scene);
        ASSERT_TRUE(GameDataController::Instance) << scene;
        const Models::GameData& g = GameDataController::Instance->GameData;
        EXPECT_FALSE(g.AxeUnlocked || g.PickaxeUnlocked || g.HammerUnlocked || g.ShovelUnlocked)
            << scene << " starts with a tool";
    }
    std::map<Tool, int> chests;
    int tiles = 0, bridges = 0, holes = 0;
    for (const Lot& l : Lots()) {
        if (l.gives != Tool::None)
            ++chests[l.gives];
        tiles += l.type == UnlockableController::UnlockType::Land;
        bridges += l.type == UnlockableController::UnlockType::Bridge;
        holes += l.graves > 0;
    }
    EXPECT_EQ(chests,
              (std::map<Tool, int>{
                  {Tool::Axe, 1}, {Tool::Hammer, 1}, {Tool::Pickaxe, 1}, {Tool::Shovel, 1}}));
    EXPECT_GE(tiles, 30);
    EXPECT_GE(bridges, 2);
    EXPECT_GE(holes, 1);
}

// Loose coins are not saved: were the start tile's coins still there after the Axe chest is
// bought, every restart would hand out its price again.
TEST_F(IslandLevelTest, TheStartTilesCoinsLeaveWithTheChestTheyPayFor) {
    auto coinsShown = [&] {
        int shown = 0;
        for (auto* c : world->FindObjectsOfType<MoneyController>(true))
            shown += c->gameObject().activeInHierarchy();
        return shown;
    };
    Load(kIsland);
    world->Frame(1.0f / 60);
    EXPECT_EQ(coinsShown(), 2) << "the welcome guide asks for them";
    auto* welcome = world->Find("/Guidance/Welcome")->GetComponent<GuidanceItemController>();
    ASSERT_NE(welcome, nullptr);
    welcome->guides.back().OnCompleted.Invoke();  // the Axe chest waits for it
    EXPECT_EQ(coinsShown(), 2);
    UnlockableController* chest = nullptr;
    for (auto* u : world->FindObjectsOfType<UnlockableController>(true))
        if (u->unlockKey == "Chest_1")
            chest = u;
    ASSERT_NE(chest, nullptr);
    chest->Unlock(true);
    for (int i = 0; i < 120; ++i)
        world->Frame(1.0f / 60);
    world->System<Storage>().Flush();

    Load(kIsland);
    world->Frame(1.0f / 60);
    EXPECT_EQ(coinsShown(), 0);
}

// Picking up the start tile's coins and closing the game before paying the chest: the
// coins are in the ledger, and they are not lying there again to be picked up once more.
TEST_F(IslandLevelTest, TheStartTilesCoinsArePickedUpOnceWhenTheGameIsClosedBeforeTheChest) {
    auto coinsLeft = [&] {
        int left = 0;
        for (auto* c : world->FindObjectsOfType<MoneyController>(true))
            left += !c->gameObject().destroyPending();
        return left;
    };
    auto coins = [] {
        return GameDataController::Instance->GameData.GetMaterialCount(MaterialType::Coin);
    };
    Load(kIsland);
    world->Frame(1.0f / 60);
    ASSERT_EQ(coinsLeft(), 2);
    for (int i = 0; i < 600 && coins() < 20; ++i) {
        // The worker stands on whichever coin is still lying there.
        for (auto* c : world->FindObjectsOfType<MoneyController>())
            if (!c->picked && PlayerController::instance) {
                PlayerController::instance->gameObject().SetPosition(c->transform().position());
                break;
            }
        world->Frame(1.0f / 60);
    }
    ASSERT_EQ(coins(), 20) << "both coins picked up";
    world->System<Storage>().Flush();

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 2));
        Load(kIsland);
        for (int i = 0; i < 60; ++i)
            world->Frame(1.0f / 60);
        EXPECT_EQ(coinsLeft(), 0) << "picked up in an earlier game";
        EXPECT_EQ(coins(), 20);
        world->System<Storage>().Flush();
    }
}

// The chest's pad appears once both start coins are picked up; a worker picking up a coin
// from as far as it flies to him must not stand on that pad, or he pays for the chest by
// accident while its guide is still being typed.
TEST_F(IslandLevelTest, TheStartCoinsArePickedUpClearOfTheChestsPad) {
    Load(kIsland);
    world->Frame(1.0f / 60);
    PlayerController* worker = PlayerController::instance.get();
    ASSERT_NE(worker, nullptr);
    float reach = 0;  // the worker's own half width
    for (Collider* c : worker->gameObject().GetComponentsInChildren<Collider>())
        if (!c->isTrigger)
            reach = std::max(reach, std::max(c->bounds().extents.x, c->bounds().extents.z));
    GameObject* chest = world->Find("/Island/Land_0/Chest_1");
    ASSERT_NE(chest, nullptr);
    std::vector<Bounds> pads;
    for (UnlockController* pad : chest->GetComponentsInChildren<UnlockController>(true))
        for (Collider* c : pad->gameObject().GetComponentsInChildren<Collider>(true))
            if (c->isTrigger)
                pads.push_back(c->bounds());
    ASSERT_FALSE(pads.empty());
    const auto coins = world->FindObjectsOfType<MoneyController>();
    ASSERT_EQ(coins.size(), 2u);
    for (MoneyController* coin : coins) {
        const Vec3 at = coin->transform().position();
        // He picks it up with his body within its pull, and stands on the pad with his body
        // over its edge.
        const float pull = coin->vacoomRadius + 2 * reach;
        for (const Bounds& pad : pads) {
            // The nearest point of the pad's floor to the coin, on the ground plane.
            const float dx = std::max(0.0f, std::abs(at.x - pad.center.x) - pad.extents.x);
            const float dz = std::max(0.0f, std::abs(at.z - pad.center.z) - pad.extents.z);
            EXPECT_GT(std::sqrt(dx * dx + dz * dz), pull)
                << coin->gameObject().name << " is picked up from the chest's pad";
        }
    }
}

// One player's way through the island; returns what it could not open (empty when done).
std::vector<std::string> Play(const std::vector<Lot>& lots, std::mt19937& rng, bool coinsFirst) {
    const size_t n = lots.size();
    std::vector<bool> open(n, false);
    std::vector<std::map<MaterialType, int>> paid(n);
    std::set<Tool> tools;
    int coins = 0;
    bool gravesPaid = false;
    std::vector<bool> coinsTaken(n, false), gravesTaken(n, false);
    auto opened = [&](size_t i) {
        open[i] = true;
        if (lots[i].gives != Tool::None)
            tools.insert(lots[i].gives);
    };
    for (size_t i = 0; i < n; ++i)
        if (lots[i].price.empty() && lots[i].blockedBy < 0)
            opened(i);  // the start tile opens by itself
    auto endless = [&](MaterialType m) {
        for (size_t i = 0; i < n; ++i)
            if (open[i])
                for (auto [mat, tool] : lots[i].nodes)
                    if (mat == m && tools.count(tool))
                        return true;
        return false;
    };
    auto machineOpen = [&](MaterialType makes) {
        for (size_t i = 0; i < n; ++i)
            if (open[i] && lots[i].machine && lots[i].makes == makes)
                return true;
        return false;
    };
    for (;;) {
        // Coins lying on open tiles are picked up; graves pay once everything they need is open.
        gravesPaid = tools.count(Tool::Shovel) && machineOpen(MaterialType::Lumber) &&
                     machineOpen(MaterialType::TombStone) && machineOpen(MaterialType::Coffin) &&
                     endless(MaterialType::Wood) && endless(MaterialType::Stone);
        for (size_t i = 0; i < n; ++i) {
            if (open[i] && !coinsTaken[i]) {
                coins += lots[i].looseCoins;
                coinsTaken[i] = true;
            }
            if (open[i] && gravesPaid && !gravesTaken[i]) {
                coins += kGravePay * lots[i].graves;
                gravesTaken[i] = true;
            }
        }
        // Which prices the player can stand in and make progress on.
        std::vector<size_t> reach;
        for (size_t i = 0; i < n; ++i) {
            if (open[i] || (lots[i].blockedBy >= 0 && !open[lots[i].blockedBy]))
                continue;
            bool progress = false, payable = true;
            for (auto [m, count] : lots[i].price) {
                const int owed = count - paid[i][m];
                if (owed <= 0)
                    continue;
                if (m == MaterialType::Coin) {
                    progress |= coins > 0;
                    payable = false;
                } else if (endless(m)) {
                    progress = true;
                } else {
                    payable = false;
                }
            }
            if (progress || payable)
                reach.push_back(i);
        }
        if (reach.empty())
            break;
        if (coinsFirst)
            std::stable_partition(reach.begin(), reach.end(), [&](size_t i) {
                for (auto [m, c] : lots[i].price)
                    if (m == MaterialType::Coin)
                        return true;
                return false;
            });
        const size_t i = coinsFirst ? reach.front() : reach[rng() % reach.size()];
        bool done = true;
        for (auto [m, count] : lots[i].price) {
            int& p = paid[i][m];
            if (m == MaterialType::Coin) {
                // A player may walk off a pad halfway: pay a random part of what is owed.
                const int owed = count - p;
                const int part =
                    std::min(coins, coinsFirst ? owed : 1 + static_cast<int>(rng() % owed));
                p += part;
                coins -= part;
            } else if (endless(m)) {
                p = count;
            }
            done &= p >= count;
        }
        if (done)
            opened(i);
    }
    std::vector<std::string> stuck;
    for (size_t i = 0; i < n; ++i)
        if (!open[i])
            stuck.push_back(lots[i].key);
    return stuck;
}

TEST_F(IslandLevelTest, NoOrderOfPurchasesLeavesTheIslandStuck) {
    Load(kIsland);
    const std::vector<Lot> lots = Lots();
    ASSERT_GE(lots.size(), 36u);
    for (const Lot& l : lots)
        EXPECT_NE(l.blockedBy, -2) << l.key << " is blocked by something that is not an unlockable";
    std::mt19937 rng(11);
    std::vector<std::string> none;
    EXPECT_EQ(Play(lots, rng, true), none) << "a player spending coins as soon as possible";
    for (int run = 0; run < 300; ++run) {
        const std::vector<std::string> stuck = Play(lots, rng, false);
        ASSERT_EQ(stuck, none) << "random order " << run << " is stuck";
    }
}

}  // namespace
}  // namespace tw::test
