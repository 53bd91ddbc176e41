// The bot's view of a scene that changes under it: a coin put down after its first look is
// gone for and paid in, one taken away while the worker walks to it is given up for the next,
// and a ledger count that goes below 0 is named once. A one-tile island whose neighbour costs
// 30 Coin; each coin is worth 10.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/autoplay/AutoPlayer.h"
#include "game/flow/GameDataController.h"
#include "game/world/UnlockableController.h"
#include "platform/scene/Assets.h"
#include "support/SceneFixture.h"
#include "support/ShortIsland.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

// The island with `coins` in a copy of the game's level data, and a bot whose lines are kept.
class Island {
public:
    explicit Island(const std::vector<LooseCoin>& coins) {
        fs::copy(GameAssetRoot(), assets_.path(), fs::copy_options::recursive);
        { std::ofstream(assets_.path() / "scenes" / "Changing.json") << ShortIsland(coins); }
        WorldSettings settings;
        settings.assetRoot = assets_.path();
        settings.dataRoot = data_.path();
        world = std::make_unique<World>(settings);
        bot = &world->System<AutoPlayer>();
        bot->print = [this](const std::string& line) { lines.push_back(line); };
        loaded = static_cast<bool>(world->LoadSceneNow("Changing"));
    }

    int32_t PaidForLand1() const {
        GameObject* land = world->Find("Island/Land_1");
        const auto* u = land ? land->GetComponent<UnlockableController>() : nullptr;
        if (!u || u->priceForUnlocks.size() != 1)
            return -1;
        return u->GetPaidPrice(u->priceForUnlocks[0].rawMaterial);
    }

private:
    TempFolder assets_;
    TempFolder data_;

public:
    std::unique_ptr<World> world;
    AutoPlayer* bot = nullptr;
    std::vector<std::string> lines;
    bool loaded = false;
};

// Thirty-six coins in rows across the far side of the start tile, C0 to C35.
std::vector<LooseCoin> Rows() {
    std::vector<LooseCoin> coins;
    for (int z = 2; z <= 8; z += 2)
        for (int x = -8; x <= 8; x += 2) {
            std::string name(1, 'C');
            name += std::to_string(coins.size());
            coins.push_back({name, Vec3(static_cast<float>(x), 1, static_cast<float>(z))});
        }
    return coins;
}

std::vector<std::string> AllButTheLast(const std::vector<LooseCoin>& coins) {
    std::vector<std::string> names;
    for (size_t i = 0; i + 1 < coins.size(); ++i)
        names.push_back(coins[i].name);
    return names;
}

TEST(AutoPlayerTest, CoinsThatComeAndGoAfterTheFirstLookAreFollowed) {
    const struct {
        const char* what;
        std::vector<LooseCoin> inScene;
        /// Put down, under Coins, once the bot has looked and planned a few times.
        std::optional<LooseCoin> putDown;
        /// Taken away in one frame, while the worker walks to the nearest coin.
        std::vector<std::string> takenAway;
        int32_t paid;
    } cases[] = {
        {"a coin put down later", {}, LooseCoin{"Late", Vec3(-5, 1, 5)}, {}, 10},
        {"the nearer coin taken away",
         {{"Near", Vec3(-5, 1, -2)}, {"Far", Vec3(5, 1, 6)}},
         std::nullopt,
         {"Near"},
         10},
        // More than the bot drops one by one in a frame, as when a scene goes.
        {"all coins but one taken away at once", Rows(), std::nullopt, AllButTheLast(Rows()), 10},
        {"nothing changes", {{"Near", Vec3(-5, 1, -2)}, {"Far", Vec3(5, 1, 6)}}, {}, {}, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Island island(c.inScene);
        ASSERT_TRUE(island.loaded) << island.world->sceneLoadError();
        World& world = *island.world;
        for (int frame = 0; frame < 60 * 40; ++frame) {
            if (frame == 90 && c.putDown) {
                auto coin = world.assets().LoadTemplate("templates/graves/Coin");
                ASSERT_TRUE(coin.ok()) << coin.error();
                GameObject& late = world.Instantiate(*coin.value(), c.putDown->at, Identity(),
                                                     world.Find("Coins"));
                late.name = c.putDown->name;
            }
            if (frame == 45)
                for (const std::string& name : c.takenAway) {
                    GameObject* coin = world.Find("Coins/" + name);
                    ASSERT_NE(coin, nullptr) << name;
                    world.Destroy(coin);
                }
            world.Frame(1.0f / 60.0f);
        }
        EXPECT_EQ(island.PaidForLand1(), c.paid) << "what the bot printed:\n"
                                                 << ::testing::PrintToString(island.lines);
        EXPECT_EQ(island.bot->state(), AutoPlayer::State::Playing)
            << "the island cannot be finished";
    }
}

// A count below 0 is a fault of the game: named with the material and the count, once, even
// when it stays there or goes lower.
TEST(AutoPlayerTest, ALedgerCountBelowZeroIsNamedOnce) {
    Island island({});
    ASSERT_TRUE(island.loaded) << island.world->sceneLoadError();
    island.world->Frame(1.0f / 60.0f);
    ASSERT_TRUE(GameDataController::Instance);
    MaterialLedger& ledger = GameDataController::Instance->GameData.Materials;
    for (int frame = 0; frame < 120; ++frame) {
        if (frame == 30)
            ledger.Set(MaterialType::Stone, -3);
        if (frame == 60)
            ledger.Set(MaterialType::Stone, -4);
        island.world->Frame(1.0f / 60.0f);
    }
    std::vector<std::string> named;
    for (const std::string& line : island.lines)
        if (line.find("ledger below 0") != std::string::npos)
            named.push_back(line.substr(line.find(" s ") + 3));
    EXPECT_EQ(named, std::vector<std::string>{"ledger below 0: Stone -3"})
        << ::testing::PrintToString(island.lines);
}

}  // namespace
}  // namespace tw::test
