// The HUD's settings button on the shipped island: taps open the panel and flip sound and
// vibration; the choice is saved in the game record, silences the world's feedback at once
// and is back in force after a restart. A press that slides off a switch changes nothing.
#include <gtest/gtest.h>

#include <memory>

#include "game/flow/GameDataController.h"
#include "game/flow/SettingsController.h"
#include "game/state/SaveFormat.h"
#include "platform/feedback/Audio.h"
#include "platform/feedback/FeedbackPlayer.h"
#include "platform/feedback/Haptics.h"
#include "platform/input/Input.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/Storage.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

class SettingsControllerTest : public ::testing::Test {
protected:
    void Start() {
        world.reset();
        WorldSettings s;
        s.assetRoot = GameAssetRoot();
        s.dataRoot = data.path();
        world = std::make_unique<World>(s);
        ::tw::Status loaded = world->LoadSceneNow("Scenes/Concept/Concept6");
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        Frames(2);
        settings = world->FindObjectOfType<SettingsController>();
        ASSERT_NE(settings, nullptr);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world->Frame(1.0f / 60);
    }
    Vec2 Centre(const Ref<RectTransform>& r) { return r->ScreenRect().center(); }
    // A press at `from` released at `to`, a frame apart.
    void Tap(Vec2 from, Vec2 to) {
        Input& input = world->System<Input>();
        input.PointerDown(from.x, from.y);
        Frames(1);
        input.PointerMove(to.x, to.y);
        input.PointerUp();
        Frames(1);
    }
    void Tap(Vec2 at) { Tap(at, at); }
    Models::GameData Record() {
        Frames(1);
        world->System<Storage>().Flush();
        auto bytes = ReadWholeFile(data.path() / "GameData.save");
        EXPECT_TRUE(bytes.ok());
        auto record = DecodeGameData(bytes.value());
        EXPECT_TRUE(record.ok()) << record.error();
        return record.value();
    }
    // Plays one of the level's shared sets and says whether a tone and a vibration came out.
    std::pair<bool, bool> PlayUnlockFeedback() {
        const uint64_t tones = world->System<Audio>().history().size();
        const uint64_t buzzes = world->System<Haptics>().requestCount();
        GameObject* set = world->Find("/Level/Feedbacks/AreaUnlock");
        EXPECT_NE(set, nullptr);
        set->GetComponent<FeedbackPlayer>()->PlayFeedbacks();
        return {world->System<Audio>().history().size() > tones,
                world->System<Haptics>().requestCount() > buzzes};
    }

    TempFolder data;
    std::unique_ptr<World> world;
    SettingsController* settings = nullptr;
};

TEST_F(SettingsControllerTest, TapsFlipSoundAndVibrationAndTheChoiceOutlivesARestart) {
    Start();
    EXPECT_EQ(PlayUnlockFeedback(), std::make_pair(true, true));
    EXPECT_FALSE(settings->panel->activeSelf());

    Tap(Centre(settings->button));
    ASSERT_TRUE(settings->panel->activeSelf());
    Tap(Centre(settings->soundSwitch));
    EXPECT_EQ(settings->soundText->text, "Sound: off");
    EXPECT_EQ(PlayUnlockFeedback(), std::make_pair(false, true));
    Tap(Centre(settings->hapticSwitch));
    EXPECT_EQ(settings->hapticText->text, "Vibration: off");
    EXPECT_EQ(PlayUnlockFeedback(), std::make_pair(false, false));
    Models::GameData saved = Record();
    EXPECT_TRUE(saved.SoundOff);
    EXPECT_TRUE(saved.HapticOff);

    Start();
    EXPECT_EQ(PlayUnlockFeedback(), std::make_pair(false, false))
        << "the restart forgot the choice";
    EXPECT_EQ(settings->soundText->text, "Sound: off");
    Tap(Centre(settings->button));
    Tap(Centre(settings->soundSwitch));
    EXPECT_EQ(PlayUnlockFeedback(), std::make_pair(true, false));
    EXPECT_FALSE(Record().SoundOff);
}

TEST_F(SettingsControllerTest, APressThatSlidesOffOrLandsOnAClosedPanelChangesNothing) {
    Start();
    // The switches sit in the closed panel: a tap where they would be does nothing.
    Tap(Centre(settings->soundSwitch));
    EXPECT_FALSE(settings->panel->activeSelf());
    EXPECT_FALSE(world->System<Audio>().muted());

    Tap(Centre(settings->button));
    ASSERT_TRUE(settings->panel->activeSelf());
    Tap(Centre(settings->soundSwitch), Centre(settings->soundSwitch) - Vec2(0, 400));
    EXPECT_FALSE(world->System<Audio>().muted());
    Tap(Centre(settings->button));
    EXPECT_FALSE(settings->panel->activeSelf());
    EXPECT_FALSE(Record().SoundOff);
}

}  // namespace
}  // namespace tw::test
