// The run's report: the figures a tester reads are the world's own, in the documented shape.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/guidance/GuiadanceController.h"
#include "game/player/PlayerController.h"
#include "game/report/GameReport.h"
#include "game/resources/MaterialController.h"
#include "platform/core/World.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// Nearest-rank quantiles return a value that was really measured, with no interpolation between
// neighbours. With the samples 1 to 100, q = 0.5 gives 50, not 50.5, and q = 0 gives the smallest
// sample.
TEST(FrameTimesTest, TheFirstFrameIsLeftOutAndRanksAreNearest) {
    FrameTimes times;
    // With no samples the quantile is 0, so a report can be built before a frame has been timed.
    EXPECT_EQ(times.Quantile(0.5), 0);
    times.Add(500);  // the frame that loaded the scene
    for (int ms = 1; ms <= 100; ++ms)
        times.Add(ms);
    ASSERT_EQ(times.count(), 100u);
    struct Case {
        double q;
        double ms;
    };
    for (const Case c : {Case{0, 1}, Case{0.5, 50}, Case{0.99, 99}, Case{1, 100}})
        EXPECT_EQ(times.Quantile(c.q), c.ms) << c.q;
    // Had the 500 been kept, it would show here: it is larger than every later sample.
    EXPECT_EQ(times.Max(), 100);
}

// Runs on the game's own assets, so the figures expected below depend on the shipped level data
// and change with it.
class GameReportTest : public SceneFixture {
protected:
    GameReportTest() : SceneFixture(GameAssetRoot()) {}

    // Parsing makes malformed output throw. The frame count is the caller's figure and is not
    // taken from the number of samples in times.
    nlohmann::json Report(int64_t frames = 0) {
        return nlohmann::json::parse(BuildReport(world, frames, times));
    }

    FrameTimes times;
};

TEST_F(GameReportTest, TheShippedIslandAsTheWorldHoldsIt) {
    ASSERT_TRUE(world.LoadSceneNow(GameDataController::kGameScene));
    Step(1.5);
    // A snapshot: no frame may run between this call and the comparisons with the live world
    // below, or the typed text and the worker would move on.
    nlohmann::json r = Report(90);
    EXPECT_EQ(r["scene"], GameDataController::kGameScene);
    EXPECT_EQ(r["frames"], 90);
    std::vector<std::string> keys;
    // The default json type sorts its keys, so the order of the document can only be seen through
    // ordered_json.
    const auto ordered = nlohmann::ordered_json::parse(BuildReport(world, 0, times));
    for (const auto& [key, value] : ordered.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"scene", "frames", "worker", "materials",
                                              "unlockables", "guide", "frameMs", "saves"}));

    PlayerController* worker = LevelController::instance->playerController.get();
    ASSERT_NE(worker, nullptr);
    const Vec3 p = worker->gameObject().position();
    ASSERT_EQ(r["worker"]["position"].size(), 3u);
    EXPECT_NEAR(r["worker"]["position"][0].get<double>(), p.x, 1e-3);
    EXPECT_NEAR(r["worker"]["position"][2].get<double>(), p.z, 1e-3);
    EXPECT_TRUE(r["worker"]["stack"].empty());

    // Each kind in the ledger needs its own key in the report. A key that is absent reads as null,
    // which differs even from a count of 0.
    const auto& ledger = GameDataController::Instance->GameData.Materials;
    for (const auto& entry : ledger)
        EXPECT_EQ(r["materials"][std::string(MaterialTypeName(entry.kind))], entry.count);
    EXPECT_EQ(r["unlockables"]["total"], 41);
    EXPECT_EQ(r["unlockables"]["open"], 1) << "the start tile";
    // A save can be asked for and not yet be written, so only this order between the two counters
    // is certain.
    EXPECT_GE(r["saves"]["asked"].get<uint64_t>(), r["saves"]["written"].get<uint64_t>());
    EXPECT_EQ(r["saves"]["frameWaits"], 0);

    // The welcome guide is typing: the report counts the characters on the panel.
    GuiadanceController* queue = LevelController::instance->guiadanceController.get();
    // The guide checks below follow these pointers, so the test has to stop here if one is null.
    ASSERT_TRUE(queue && queue->isActive && queue->Head());
    ASSERT_FALSE(r["guide"].is_null());
    EXPECT_EQ(r["guide"]["text"], queue->Head()->Description);
    const std::string shown = queue->desc->text;
    EXPECT_EQ(r["guide"]["typed"], static_cast<int64_t>(shown.size())) << "ASCII text";
    EXPECT_GT(shown.size(), 0u);
    EXPECT_LT(shown.size(), queue->Head()->Description.size()) << "still typing";

    // What the worker carries, bottom first.
    for (const char* item : {"templates/items/Coffin", "templates/items/TombStone"}) {
        auto t = world.assets().LoadTemplate(item);
        ASSERT_TRUE(t) << t.error();
        GameObject& made = world.Instantiate(*t.value(), p, Identity());
        ASSERT_TRUE(worker->StackMaterial(made.GetComponent<MaterialController>()));
    }
    // The first snapshot predates the stacking, so the report is built again.
    r = Report();
    // Two plain strings in braces make a JSON array, so the order of stacking is compared too.
    EXPECT_EQ(r["worker"]["stack"], (nlohmann::json{"Coffin", "TombStone"}));
}

TEST_F(GameReportTest, FrameFiguresAndTheGuideOutsideTheGame) {
    ASSERT_TRUE(world.LoadSceneNow(GameDataController::kBootScene));
    // 40 is dropped as the first frame. The rest sort to 2, 3, 4, so the median is the second
    // value, 3, and the maximum is 4.
    for (double ms : {40.0, 2.0, 4.0, 3.0})
        times.Add(ms);
    const nlohmann::json r = Report(4);
    EXPECT_TRUE(r["guide"].is_null()) << "the boot screen has no guide";
    EXPECT_EQ(r["frameMs"]["p50"], 3.0);
    EXPECT_EQ(r["frameMs"]["max"], 4.0) << "the first frame is left out";
}

}  // namespace
}  // namespace tw::test
