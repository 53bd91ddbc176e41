// Unlockable objects: keys and names, the start-up resolution with both kinds of blocker,
// the model sets, the animated unlock with its level count, analytics and feedback, the
// quiet restore from a save file, and the save file's own rules.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/guidance/GuidanceItemController.h"
#include "game/state/SaveFormat.h"
#include "game/world/EditTime.h"
#include "game/world/PlatformsController.h"
#include "game/world/UnlockableChestController.h"
#include "game/world/UnlockablePlatformController.h"
#include "platform/feedback/FeedbackPlayer.h"
#include "platform/storage/DataFolder.h"
#include "tests/game/world/UnlockFixture.h"

namespace tw::test {
namespace {

using Status = UnlockableController::Status;
using UnlockType = UnlockableController::UnlockType;

class UnlockableControllerTest : public UnlockFixture {
protected:
    /// `child` of `object` is active itself (inactive objects are not found by path).
    bool Shown(const char* object, const char* child) {
        return world->Find(object)->Find(child)->activeSelf();
    }
    /// Which of the three model sets of `unlockable` shows: "open", "locked" or "disabled".
    std::string Look(const std::string& unlockable) {
        GameObject& o = *world->Find(unlockable);
        std::string look;
        for (const char* name : {"Open", "Locked", "Disabled"})
            if (o.Find(name)->activeSelf())
                look += std::string(look.empty() ? "" : "+") + name;
        return look;
    }
    FeedbackPlayer& Feedback(const char* name) {
        return *world->Find(std::string("/Feedbacks/") + name)->GetComponent<FeedbackPlayer>();
    }
};

// --- Keys -------------------------------------------------------------------------------------

TEST(UnlockableKeyTest, TileContentsAreKeyedUnderTheTileAndNumberedPerKind) {
    TempFolder data;
    WorldSettings s;
    s.dataRoot = data.path();
    World world(s);
    GameObject& tile = world.CreateObject("Tile");
    auto& land = tile.AddComponent<UnlockablePlatformController>();
    auto add = [&](GameObject* parent, const char* name, UnlockType type,
                   bool chest = false) -> UnlockableController& {
        GameObject& o = world.CreateObject(name, parent);
        UnlockableController& u = chest ? o.AddComponent<UnlockableChestController>()
                                        : o.AddComponent<UnlockableController>();
        u.unlockType = type;
        return u;
    };
    UnlockableController& mill = add(&tile, "Mill", UnlockType::Building);
    GameObject& yard = world.CreateObject("Yard", &tile);
    yard.SetActive(false);  // inactive contents are keyed too
    UnlockableController& chest = add(&yard, "Chest", UnlockType::Chest, true);
    UnlockableController& kiln = add(&yard, "Kiln", UnlockType::Building);
    // A building keys nothing below it: only tiles and bridges key their contents.
    UnlockableController& crate = add(&kiln.gameObject(), "Crate", UnlockType::Chest);

    land.SetKey("", 3);
    EXPECT_EQ(land.GetKey(), "Land_3");
    EXPECT_EQ(tile.name, "Land_3") << "the object takes its key as its name";
    EXPECT_EQ(mill.GetKey(), "Land_3_Building_0");
    EXPECT_EQ(kiln.GetKey(), "Land_3_Building_1");
    EXPECT_EQ(chest.GetKey(), "Land_3_Chest_0");
    EXPECT_EQ(crate.GetKey(), "Land_3_Chest_1") << "keyed by the tile, in hierarchy order";
    EXPECT_EQ(kiln.gameObject().name, "Land_3_Building_1");
    EXPECT_EQ(land.index, 3);
    EXPECT_EQ(kiln.index, 1);

    // Every unlockable got a GUID identity, kept over later keyings.
    EXPECT_EQ(land.objectId.size(), 36u);
    EXPECT_NE(land.objectId, mill.objectId);
    const std::string id = mill.objectId;
    kiln.SetKey("", 7);
    EXPECT_EQ(kiln.GetKey(), "Building_7");
    EXPECT_EQ(crate.GetKey(), "Land_3_Chest_1") << "a building renumbers nothing";
    land.SetKey("", 3);
    EXPECT_EQ(mill.objectId, id);

    // A tile nested in another keys its contents first, then the outer tile keys them again:
    // the outer key wins.
    GameObject& inner = world.CreateObject("Inner", &tile);
    auto& innerLand = inner.AddComponent<UnlockablePlatformController>();
    UnlockableController& shed = add(&inner, "Shed", UnlockType::Building);
    land.SetKey("", 3);
    EXPECT_EQ(innerLand.GetKey(), "Land_3_Land_0");
    EXPECT_EQ(shed.GetKey(), "Land_3_Building_2");

    // The key label is hidden while playing; a designer's pass shows the key on it unless
    // the registry hides every label.
    GameObject& label = world.CreateObject("Label", &tile);
    land.platformName = Ref<Text>(&label.AddComponent<Text>());
    land.SetKey("", 3);
    EXPECT_FALSE(label.activeSelf());
    world.System<EditTime>();
    land.SetKey("", 4);
    EXPECT_TRUE(label.activeSelf()) << "no registry: nothing hides it";
    EXPECT_EQ(label.GetComponent<Text>()->text, "Land_4");
    auto& registry = world.CreateObject("Island").AddComponent<PlatformsController>();
    tile.SetParent(&registry.gameObject());
    land.SetKey("", 3);
    EXPECT_FALSE(label.activeSelf()) << "disablePlatformNames is on by default";
    registry.disablePlatformNames = false;
    land.SetKey("", 3);
    EXPECT_TRUE(label.activeSelf());
    EXPECT_EQ(label.GetComponent<Text>()->text, "Land_3");

    // Keying fires OnSetKey once per call.
    int keyed = 0;
    mill.OnSetKey.AddListener([&] { ++keyed; });
    land.SetKey("", 3);
    EXPECT_EQ(keyed, 1);
}

// --- Start-up resolution and blockers -----------------------------------------------------------

TEST_F(UnlockableControllerTest, BlockersHoldObjectsDisabledUntilTheirBlockerOpens) {
    Start();
    EXPECT_EQ(U("/Shop").status, Status::Locked);
    EXPECT_EQ(Look("/Shop"), "Locked");
    EXPECT_EQ(U("/Gate").status, Status::Disable) << "held by the shop";
    EXPECT_EQ(Look("/Gate"), "Disabled");
    EXPECT_EQ(U("/Tutorial").status, Status::Disable) << "held by the guidance item";
    EXPECT_EQ(Look("/Tutorial"), "Disabled");

    // Paying the shop locks the gate in the same frame, with its locked models.
    int gateLocks = 0;
    U("/Gate").OnLock.AddListener([&] { ++gateLocks; });
    U("/Shop").Unlock(true);
    EXPECT_EQ(U("/Gate").status, Status::Locked);
    EXPECT_EQ(Look("/Gate"), "Locked");
    EXPECT_EQ(gateLocks, 1);
    EXPECT_EQ(U("/Tutorial").status, Status::Disable);

    // The guidance item's last guide completing locks the tutorial building...
    auto& hint = *world->Find("/Hint")->GetComponent<GuidanceItemController>();
    hint.guides.front().OnCompleted.Invoke();
    EXPECT_EQ(U("/Tutorial").status, Status::Disable) << "only the last guide counts";
    hint.guides.back().OnCompleted.Invoke();
    EXPECT_EQ(U("/Tutorial").status, Status::Locked);
    EXPECT_EQ(Look("/Tutorial"), "Locked");

    // ...and a later showing of the same item never closes it again once it is paid.
    U("/Tutorial").Unlock(true);
    hint.guides.back().OnCompleted.Invoke();
    EXPECT_EQ(U("/Tutorial").status, Status::Unlocked);
    EXPECT_EQ(Look("/Tutorial"), "Open");
}

TEST_F(UnlockableControllerTest, ACompletedGuidanceItemOrAnOpenBlockerLocksAtStart) {
    // The guidance item was shown in an earlier run, and the shop was bought.
    WriteRecord("Building_0", {true, std::vector<int32_t>{10}});
    Start([&] {
        gdc->CheckGuidanceAndMarkCompleted(
            world->Find("/Hint")->GetComponent<GuidanceItemController>()->CompletionId());
    });
    EXPECT_EQ(U("/Tutorial").status, Status::Locked);
    EXPECT_EQ(U("/Gate").status, Status::Locked);

    // With blockedBy open the guidance blocker is not looked at at all.
    WipeData();
    WriteRecord("Building_0", {true, std::vector<int32_t>{10}});
    Start();
    EXPECT_EQ(U("/Tutorial").status, Status::Disable) << "its guidance is not done";
    EXPECT_EQ(U("/Gate").status, Status::Locked) << "the open shop is enough";
}

// --- Unlocking ----------------------------------------------------------------------------------

TEST_F(UnlockableControllerTest, APaidUnlockCountsALevelReportsItPlaysFeedbackAndSaves) {
    Start();
    GameObject& open = *world->Find("/Shop")->Find("Open");
    U("/Shop").Unlock(true);
    EXPECT_EQ(U("/Shop").status, Status::Unlocked);
    EXPECT_EQ(Look("/Shop"), "Open");
    EXPECT_TRUE(Shown("/Shop", "Effects"));
    EXPECT_TRUE(Feedback("BuildingUnlock").IsPlaying()) << "a building's own set";
    EXPECT_FALSE(Feedback("AreaUnlock").IsPlaying());
    EXPECT_EQ(gdc->GameData.TotalLevel, 1);
    EXPECT_EQ(analytics.lines,
              (std::vector<std::string>{"level 1 attempt 1", "progression Building_0"}));
    EXPECT_TRUE(OnDisk("Building_0").Unlocked);
    EXPECT_EQ(GameOnDisk().TotalLevel, 1);

    // The open model punches up along y and comes back to rest.
    Frames(6);
    EXPECT_GT(open.localScale.y, 1.05f);
    EXPECT_FLOAT_EQ(open.localScale.x, 1.0f);
    Step(0.5);
    EXPECT_FLOAT_EQ(open.localScale.y, 1.0f);

    // A second unlock does nothing: no second level, no report, no save.
    const int saves = gdc->saveCount();
    U("/Shop").Unlock(true);
    EXPECT_EQ(gdc->GameData.TotalLevel, 1);
    EXPECT_EQ(analytics.lines.size(), 2u);
    EXPECT_EQ(gdc->saveCount(), saves);
}

TEST_F(UnlockableControllerTest, EachKindPlaysItsOwnFeedbackSet) {
    const std::pair<UnlockType, const char*> cases[] = {
        {UnlockType::Land, "AreaUnlock"},
        {UnlockType::Bridge, "AreaUnlock"},
        {UnlockType::Building, "BuildingUnlock"},
        {UnlockType::Chest, "ChestOpen"},
    };
    for (auto [kind, set] : cases) {
        SCOPED_TRACE(set);
        WipeData();
        Start([&, kind = kind] { U("/Shop").unlockType = kind; });  // clang 14: no binding captures
        U("/Shop").Unlock(true);
        for (const char* other : {"AreaUnlock", "BuildingUnlock", "ChestOpen"})
            EXPECT_EQ(Feedback(other).IsPlaying(), std::string(other) == set) << other;
    }
}

// A record the level cannot use is refused whole, like a damaged one: kept in rejected/ with
// one line naming the field, and the object starts unpaid with a file of its own size.
TEST_F(UnlockableControllerTest, ARecordOutOfTheLevelsRangeIsSetAsideAndTheObjectStartsUnpaid) {
    struct Case {
        std::vector<int32_t> paid;
        const char* says;
    };
    const Case cases[] = {
        {std::vector<int32_t>(100000, 0),
         "field PaidMaterials: 100000 entries for a price list of 1"},
        {{-1}, "field PaidMaterials[0]: -1 is below 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        WipeData();
        SavedGameRecord r;
        r.PaidMaterials = c.paid;
        const std::vector<uint8_t> bytes = EncodeSavedGame(r);
        ASSERT_TRUE(WriteFileAtomically(data.path() / "Building_0.save", bytes).ok());
        testing::internal::CaptureStderr();
        Start();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("Building_0.save: " + std::string(c.says)), std::string::npos) << said;
        EXPECT_EQ(OnDisk("Building_0").PaidMaterials, std::vector<int32_t>{0});
        bool kept = false;
        for (const auto& e : std::filesystem::directory_iterator(data.path() / "rejected")) {
            auto kept_bytes = ReadWholeFile(e.path());
            kept |= kept_bytes.ok() && kept_bytes.value() == bytes;
        }
        EXPECT_TRUE(kept) << "the player's bytes are kept";
    }
}

TEST_F(UnlockableControllerTest, APriceLoweredSinceItWasPaidKeepsTheObjectOpen) {
    // A new version of the level asks 10 where the player paid 14: still open, nothing aside.
    WriteRecord("Building_0", {true, std::vector<int32_t>{14}});
    testing::internal::CaptureStderr();
    Start();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Building_0.save: field PaidMaterials[0]: 14 is beyond its price of 10; "
                        "counted as paid in full"),
              std::string::npos)
        << said;
    EXPECT_EQ(U("/Shop").status, Status::Unlocked);
    world->System<Storage>().Flush();
    EXPECT_EQ(OnDisk("Building_0").PaidMaterials, std::vector<int32_t>{10});
    EXPECT_FALSE(std::filesystem::exists(data.path() / "rejected"));
}

TEST_F(UnlockableControllerTest, ARestartShowsOpenObjectsQuietly) {
    Start();
    U("/Shop").Unlock(true);
    Step(1);

    Restart();
    EXPECT_EQ(U("/Shop").status, Status::Unlocked);
    EXPECT_EQ(Look("/Shop"), "Open");
    EXPECT_EQ(U("/Gate").status, Status::Locked) << "its blocker is open from the start";
    EXPECT_FALSE(Shown("/Shop", "Effects")) << "no effects";
    EXPECT_FALSE(Feedback("BuildingUnlock").IsPlaying()) << "no feedback";
    EXPECT_TRUE(analytics.lines.empty()) << "no report";
    EXPECT_EQ(gdc->GameData.TotalLevel, 1) << "no second level";
    Frames(3);
    EXPECT_FLOAT_EQ(world->Find("/Shop/Open")->localScale.y, 1.0f) << "no punch";
}

TEST_F(UnlockableControllerTest, AutoUnlockOpensWithoutPaymentAndCountsALevelOnce) {
    Start([&] { U("/Shop").autoUnlock = true; });
    EXPECT_EQ(U("/Shop").status, Status::Unlocked);
    EXPECT_EQ(gdc->GameData.TotalLevel, 1);
    EXPECT_EQ(analytics.lines,
              (std::vector<std::string>{"level 1 attempt 1", "progression Building_0"}));
    EXPECT_FALSE(Shown("/Shop", "Effects")) << "opened without animation";
    EXPECT_EQ(U("/Gate").status, Status::Locked);

    // Restored from its file the next time: the level count stays.
    Restart([&] { U("/Shop").autoUnlock = true; });
    EXPECT_EQ(gdc->GameData.TotalLevel, 1);
}

// --- Price bookkeeping and the save file
// -----------------------------------------------------------

TEST_F(UnlockableControllerTest, ARecordShorterThanThePriceListGrowsWithZerosKeepingWhatWasPaid) {
    // The shop cost 10 coins when 4 were paid; an update added 5 wood to its price.
    WriteRecord("Building_0", {false, std::vector<int32_t>{4}});
    Start([&] { U("/Shop").priceForUnlocks.push_back({Mat("materials/Wood"), 5}); });
    UnlockableController& shop = U("/Shop");
    EXPECT_EQ(shop.savedGame.PaidMaterials, (std::vector<int32_t>{4, 0}));
    EXPECT_EQ(OnDisk("Building_0").PaidMaterials, (std::vector<int32_t>{4, 0}));
    EXPECT_EQ(shop.GetCurrentPrice(Mat("materials/Coin")), 6);
    EXPECT_EQ(shop.GetCurrentPrice(Mat("materials/Wood")), 5);

    // The same holds for a record shortened in memory: the first payment beyond its end
    // keeps the earlier amounts.
    shop.savedGame.PaidMaterials = std::vector<int32_t>{4};
    shop.AddToPaidPrice(Mat("materials/Wood"), 2);
    EXPECT_EQ(shop.savedGame.PaidMaterials, (std::vector<int32_t>{4, 2}));
    EXPECT_FALSE(shop.AllPaymentCompleted());
    shop.AddToPaidPrice(Mat("materials/Coin"), 6);
    shop.AddToPaidPrice(Mat("materials/Wood"), 3);
    EXPECT_TRUE(shop.AllPaymentCompleted());
}

TEST_F(UnlockableControllerTest, PriceQueriesUseTheFirstEntryOfAMaterial) {
    Start([&] {
        U("/Shop").priceForUnlocks = {{Mat("materials/Coin"), 10}, {Mat("materials/Coin"), 5}};
    });
    UnlockableController& shop = U("/Shop");
    shop.AddToPaidPrice(Mat("materials/Coin"), 7);
    EXPECT_EQ(shop.savedGame.PaidMaterials, (std::vector<int32_t>{7, 0}));
    EXPECT_EQ(shop.GetCurrentPrice(Mat("materials/Coin")), 3);
    EXPECT_EQ(shop.GetPaidPrice(Mat("materials/Coin")), 7);
    EXPECT_EQ(shop.GetCurrentPrice(Mat("materials/Stone")), 0) << "not priced at all";
    shop.AddToPaidPrice(Mat("materials/Coin"), 5);
    EXPECT_EQ(shop.GetCurrentPrice(Mat("materials/Coin")), -2) << "overpaid reads negative";
    EXPECT_TRUE(shop.AllPaymentCompleted());
}

TEST_F(UnlockableControllerTest, EverySetUpObjectHasAFileAndADamagedOneIsKeptAside) {
    {
        DataFolder folder(data.path());
        ASSERT_TRUE(folder.Write("/Building_1.save", std::vector<uint8_t>{1, 2, 3}).ok());
    }
    Start();
    // A fresh record for the damaged file, written at once: zeros, one per price entry.
    EXPECT_EQ(OnDisk("Building_0"), (SavedGameRecord{false, std::vector<int32_t>{0}}));
    EXPECT_EQ(OnDisk("Building_1"), (SavedGameRecord{false, std::vector<int32_t>{0}}));
    EXPECT_EQ(OnDisk("Chest_3"), (SavedGameRecord{false, std::vector<int32_t>{0}}));
    EXPECT_EQ(U("/Gate").status, Status::Disable);
    const auto rejected = data.path() / "rejected";
    ASSERT_TRUE(std::filesystem::is_directory(rejected));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(rejected),
                            std::filesystem::directory_iterator()),
              1)
        << "the damaged file is kept, not overwritten";
}

TEST_F(UnlockableControllerTest, NothingIsSavedInAnEditTimePass) {
    Start();
    world->System<Storage>().Flush();
    ASSERT_TRUE(world->System<Storage>().folder().Delete("/Building_0.save").ok());
    world->System<EditTime>();
    U("/Shop").AddToPaidPrice(Mat("materials/Coin"), 3);
    U("/Shop").SaveGame();
    U("/Shop").LoadGame();
    world->System<Storage>().Flush();
    EXPECT_FALSE(world->System<Storage>().folder().Exists("/Building_0.save"));
}

}  // namespace
}  // namespace tw::test
