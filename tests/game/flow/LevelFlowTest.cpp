// The level's hub in a small fixture scene: HUD counters and their number format, the work
// panel, the walk hint, coins reaching the HUD, the close-up, and floating markers.
#include <gtest/gtest.h>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/graves/OnePointController.h"
#include "game/state/SaveFormat.h"
#include "platform/input/Input.h"
#include "platform/storage/Storage.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// Both limits are strict: 1000 and 1000000 keep the smaller form, and the next integer up takes
// the new suffix. A scaled value is rounded to one decimal and a zero decimal is dropped, so 1050
// gives "1.1k", 12345 gives "12.3k" and 999999 gives "1000k". Negative counts are never shortened.
TEST(EditStringTest, FormatsCountsForTheCounters) {
    const std::pair<int32_t, const char*> cases[] = {
        {999, "999"},      {1000, "1000"},     {1001, "1k"},
        {1500, "1.5k"},    {2000, "2k"},       {1050, "1.1k"},
        {999999, "1000k"}, {1000000, "1000k"}, {1000001, "1b"},
        {2500000, "2.5b"}, {-5, "-5"},         {0, "0"},
        {-1500, "-1500"},  {12345, "12.3k"},   {2147483647, "2147.5b"},
    };
    for (auto [value, text] : cases)
        EXPECT_EQ(UIController::EditString(value), text) << value;
}

// Loads the fixture scene but runs no frame, so a test can still change the ledger or press the
// pointer before the first frame acts on it. The raw pointers are borrowed from the world's
// objects and set anew for each test.
class LevelFlowTest : public SceneFixture {
protected:
    void SetUp() override {
        Status s = world.LoadSceneNow("FlowFixture");
        ASSERT_TRUE(s.ok()) << s.error();
        level = LevelController::instance.get();
        ASSERT_NE(level, nullptr);
        gdc = GameDataController::Instance.get();
        hud = level->GetComponent<UIController>();
    }
    const RawMaterial* Mat(const char* path) {
        return world.assets().Load<RawMaterial>(path).value();
    }
    Text& TextAt(const char* path) { return *world.Find(path)->GetComponent<Text>(); }
    // Decodes the saved file itself rather than looking at the ledger in memory, so a change that
    // was made but not saved shows up as a difference.
    Models::GameData OnDisk() {
        auto bytes = world.System<Storage>().folder().Read(GameDataController::kSaveName);
        EXPECT_TRUE(bytes.ok()) << bytes.error();
        auto record = DecodeGameData(bytes.value());
        EXPECT_TRUE(record.ok()) << record.error();
        return record.value();
    }
    LevelController* level = nullptr;
    GameDataController* gdc = nullptr;
    UIController* hud = nullptr;
};

TEST_F(LevelFlowTest, FirstFrameOpensTheGateFillsTheHudAndSaves) {
    // Set before the first frame, so the opening refresh alone has to carry the count to both
    // texts and to the disk.
    gdc->GameData.SetMaterial(MaterialType::Coin, 1500);
    EXPECT_FALSE(level->playing) << "closed until the first frame";
    Frames(1);
    EXPECT_TRUE(level->playing);
    EXPECT_EQ(level->UIController.get(), hud);
    EXPECT_EQ(TextAt("/Hud/Counters/CoinText").text, "1.5k");
    EXPECT_EQ(TextAt("/Hud/TopCoins").text, "1500") << "the coin texts are plain integers";
    EXPECT_EQ(world.Find("/Hud/Counters/WoodIcon")->GetComponent<Image>()->sprite,
              Mat("materials/Wood")->icon);
    EXPECT_EQ(OnDisk().GetMaterialCount(MaterialType::Coin), 1500);
}

TEST_F(LevelFlowTest, AddMaterialChangesTheLedgerPunchesTheIconAndSaves) {
    Frames(1);
    GameObject& icon = *world.Find("/Hud/Counters/WoodIcon");
    hud->AddMaterial(Mat("materials/Wood"), 3);
    // The ledger goes 0 + 3 = 3, then 3 - 5 = -2, which is held at 0. Both calls fall in one
    // frame, so the second punch starts while the first is still running; the scale check at the
    // end depends on that overlap.
    hud->AddMaterial(Mat("materials/Wood"), -5);
    EXPECT_EQ(gdc->GameData.GetMaterialCount(MaterialType::Wood), 0) << "a count stops at 0";
    EXPECT_EQ(TextAt("/Hud/Counters/WoodText").text, "0");
    EXPECT_EQ(OnDisk().GetMaterialCount(MaterialType::Wood), 0);
    Frames(3);
    EXPECT_GT(icon.localScale.x, 1.01f) << "the punch swings out first";
    Step(0.5);
    EXPECT_FLOAT_EQ(icon.localScale.x, 1.0f) << "and ends at rest; repeated punches do not stack";

    // No counter shows Stone: nothing to refresh, but the change is still saved.
    gdc->GameData.AddMaterial(MaterialType::Stone, 4);
    // The ledger was changed directly on the line before, which does not save by itself here; this
    // call is what brings the 4 to disk.
    hud->SetUI(Mat("materials/Stone"), false);
    EXPECT_EQ(OnDisk().GetMaterialCount(MaterialType::Stone), 4);
    EXPECT_EQ(hud->GetIconPosition(Mat("materials/Stone")), nullptr);
    EXPECT_EQ(hud->GetIconPosition(Mat("materials/Coin")), world.Find("/Hud/Counters/CoinIcon"));
}

TEST_F(LevelFlowTest, WorkPanelShowsThePercentAndAnimatesTheBar) {
    Frames(1);
    Image& bar = *world.Find("/Hud")->Find("WorkPanel/Frame/Bar")->GetComponent<Image>();
    EXPECT_FLOAT_EQ(bar.fillAmount, 0) << "the full refresh empties the work bar";
    hud->ToggleWorkUI(true);
    // The second argument is the starting percent and the first the share to add: the bar jumps to
    // 40 / 100 = 0.4 and then glides to 0.4 + 0.2 = 0.6.
    hud->SetWorkUI(0.2f, 40);
    EXPECT_FLOAT_EQ(bar.fillAmount, 0.4f);
    Frames(1);
    // One frame into the glide the percent is a little past 40, by an amount that depends on the
    // frame time, so only the sign and the tens digit are compared.
    EXPECT_EQ(TextAt("/Hud/WorkPanel/Percent").text.substr(0, 2), "%4") << "percent sign first";
    Step(0.5);
    EXPECT_NEAR(bar.fillAmount, 0.6f, 1e-5);
    Frames(1);
    EXPECT_EQ(TextAt("/Hud/WorkPanel/Percent").text, "%60");
    hud->ToggleWorkUI(false);
    EXPECT_FALSE(world.Find("/Hud")->Find("WorkPanel")->activeSelf());
}

TEST_F(LevelFlowTest, WalkHintShowsUntilTheFirstTouchThenNeverAgain) {
    Frames(1);
    GameObject& hint = *world.Find("/Hud")->Find("WalkHint");
    EXPECT_TRUE(hint.activeSelf());
    // Counted after the first frame, because that frame saves too and would otherwise be taken for
    // the touch's save.
    const int saves = gdc->saveCount();
    Frames(5);
    EXPECT_TRUE(hint.activeSelf());
    world.System<Input>().PointerDown(500, 500);
    Frames(1);
    EXPECT_FALSE(hint.activeSelf());
    EXPECT_TRUE(gdc->GameData.walkTutorial);
    EXPECT_EQ(gdc->saveCount(), saves + 1);
    EXPECT_TRUE(OnDisk().walkTutorial);
}

TEST_F(LevelFlowTest, WalkHintDoneIsNeverShownAndATouchSavesNothing) {
    // Has to be set before the first frame, which is when the hint would be shown.
    gdc->GameData.walkTutorial = true;
    Frames(1);
    const int saves = gdc->saveCount();
    world.System<Input>().PointerDown(500, 500);
    Frames(3);
    EXPECT_FALSE(world.Find("/Hud")->Find("WalkHint")->activeSelf());
    EXPECT_EQ(gdc->saveCount(), saves);
}

TEST_F(LevelFlowTest, TouchOnTheFirstFrameHidesTheHintAtOnce) {
    // Pressed before any frame has run, so showing the hint and dismissing it both fall within the
    // first frame.
    world.System<Input>().PointerDown(500, 500);
    Frames(1);
    EXPECT_FALSE(world.Find("/Hud")->Find("WalkHint")->activeSelf());
    EXPECT_TRUE(gdc->GameData.walkTutorial);
}

TEST_F(LevelFlowTest, ReachMoneyCreditsCoinsAndAlwaysSaves) {
    Frames(1);
    const int saves = gdc->saveCount();
    // Nothing is credited, yet the save count still has to rise by one.
    level->ReachMoney(0);
    EXPECT_EQ(gdc->saveCount(), saves + 1);
    level->ReachMoney(7);
    EXPECT_EQ(OnDisk().GetMaterialCount(MaterialType::Coin), 7);
    EXPECT_EQ(level->GetMoneyUIPos(), world.Find("/Hud/Counters/CoinIcon"));
}

TEST_F(LevelFlowTest, CloseUpRaisesPrioritiesAndHoldsTheGateUntilTheViewIsBack) {
    Frames(1);
    auto* close = world.Find("/Cameras/Close")->GetComponent<VirtualCamera>();
    auto* main = level->mainCam.get();
    ASSERT_EQ(main->Priority(), 10);
    level->StartCoroutine(level->CloseUpToUnlockable(Ref<VirtualCamera>(close)));
    // No frame has passed since the coroutine was started: it runs up to its first wait at once,
    // so the gate and the priority have already changed.
    EXPECT_FALSE(level->playing);
    EXPECT_EQ(close->Priority(), 11);
    Frames(1);
    EXPECT_EQ(level->cameraBrain->ActiveVirtualCamera(), close) << "the brain switches at once";
    Step(2.0);
    // Each switch puts the wanted camera one above the other: 10, then 11 for the close view, then
    // 12 for the main one. The values are not put back afterwards, so they climb with every
    // close-up.
    EXPECT_EQ(main->Priority(), 12);
    EXPECT_FALSE(level->playing);
    Step(1.0);
    EXPECT_TRUE(level->cameraBrain->IsBlending());
    EXPECT_FALSE(level->playing) << "the worker would walk out of a view still gliding back";
    // About four seconds in all: two on the close view, then a glide back that is still running at
    // three and over by four.
    Step(1.0);
    EXPECT_FALSE(level->cameraBrain->IsBlending());
    EXPECT_TRUE(level->playing);
    EXPECT_EQ(close->Priority(), 11);
    EXPECT_EQ(main->Priority(), 12);
}

class MarkerTest : public LevelFlowTest {
protected:
    OnePointController& Spawn(const char* templ, int32_t amount, Vec3 pos) {
        GameObject& spawner = *world.Find("/Spawner");
        auto t = world.assets().LoadTemplate(templ);
        EXPECT_TRUE(t.ok()) << t.error();
        GameObject& m = world.Instantiate(*t.value(), pos, Identity(), &spawner);
        auto& marker = *m.GetComponent<OnePointController>();
        marker.point = amount;
        // Started on the spawner's side, as an earning part does.
        spawner.AddComponent<SpawnerComponent>().StartCoroutine(
            marker.ShowPoint(Mat("materials/Coin"), pos, amount));
        return marker;
    }
    // An empty component whose only use is to own the coroutine, so that it runs on the spawner
    // and not on the marker.
    struct SpawnerComponent : Component {};
};

TEST_F(MarkerTest, RisesThenCreditsExactlyOnce) {
    Frames(1);
    OnePointController& marker = Spawn("templates/Marker", 5, Vec3(0, 2, 0));
    // The marker is destroyed during the test; this reference then tests false, while the plain
    // one above must no longer be used.
    Ref<OnePointController> ref(&marker);
    EXPECT_EQ(marker.text->text, "+5");
    // Rises to local height pos.y + 1 = 3 in its parent's space over 0.5 s.
    Step(0.5);
    EXPECT_NEAR(marker.gameObject().localPosition.y, 3.0f, 1e-4);
    EXPECT_EQ(gdc->GameData.GetMaterialCount(MaterialType::Coin), 0)
        << "not before the physics step";
    Frames(2);
    EXPECT_EQ(gdc->GameData.GetMaterialCount(MaterialType::Coin), 5);
    EXPECT_FALSE(ref) << "removed once credited";
    // A further second gives a repeated credit time to appear; the count would then be 10 instead
    // of 5.
    Step(1.0);
    EXPECT_EQ(gdc->GameData.GetMaterialCount(MaterialType::Coin), 5);
    EXPECT_EQ(OnDisk().GetMaterialCount(MaterialType::Coin), 5);
}

TEST_F(MarkerTest, FlyingMarkerCreditsAfterItsFlight) {
    Frames(1);
    OnePointController& marker = Spawn("templates/FlyingMarker", 5, Vec3(0, 2, 0));
    Ref<OnePointController> ref(&marker);
    // Just past the 0.5 s rise, so the marker has already turned to its flight.
    Step(0.55);
    EXPECT_EQ(marker.moveTarget.get(), world.Find("/Hud/Counters/CoinIcon"));
    EXPECT_EQ(marker.gameObject().parent(), nullptr) << "detached, keeping its world position";
    EXPECT_FALSE(marker.text->gameObject().activeSelf());
    EXPECT_EQ(gdc->GameData.GetMaterialCount(MaterialType::Coin), 0);
    Step(0.9);
    EXPECT_EQ(gdc->GameData.GetMaterialCount(MaterialType::Coin), 0) << "still flying";
    // Brings the total to 0.55 + 0.9 + 0.2 = 1.65 s; the coins therefore land between 1.45 s and
    // 1.65 s after the spawn.
    Step(0.2);
    EXPECT_EQ(gdc->GameData.GetMaterialCount(MaterialType::Coin), 5);
    EXPECT_FALSE(ref);
}

}  // namespace
}  // namespace tw::test
