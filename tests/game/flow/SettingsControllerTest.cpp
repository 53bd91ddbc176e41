// The HUD's settings button on the shipped island: taps open the panel and flip sound,
// vibration and shadows; the choice is saved (the game record, the settings file), takes
// effect at once and is back in force after a restart. A press that slides off a switch
// changes nothing; a damaged settings file is put aside and the defaults hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "game/flow/GameDataController.h"
#include "game/flow/SettingsController.h"
#include "game/state/SaveFormat.h"
#include "platform/feedback/Audio.h"
#include "platform/feedback/FeedbackPlayer.h"
#include "platform/feedback/Haptics.h"
#include "platform/gfx/RenderSettings.h"
#include "platform/input/Input.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/Storage.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// The fixture runs the real island scene on a data folder that outlives the world, so calling
// Start again on it stands for closing and reopening the game. Tests find the switches through
// `settings`, press at their screen centres and then check the live systems as well as the files
// read back from disk. `settings` points into the current world and is renewed by Start.
class SettingsControllerTest : public ::testing::Test {
protected:
    // `shadowsFromCommandLine`: the run was started with --shadows, asking for `shadows`.
    void Start(std::optional<bool> commandLineShadows = std::nullopt) {
        // Close the old world before the new one is built. The assignment below would otherwise
        // construct the second world on the same folder while the first still lives.
        world.reset();
        WorldSettings s;
        s.assetRoot = GameAssetRoot();
        s.dataRoot = data.path();
        world = std::make_unique<World>(s);
        // The override goes in before the scene loads, so the scene's scripts already find it when
        // they start. Without a value the render settings stay as the world made them.
        if (commandLineShadows) {
            RenderSettings& picture = world->System<RenderSettings>();
            picture.shadows = *commandLineShadows;
            picture.shadowsFromCommandLine = true;
        }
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
        // Press and release fall in separate frames. The move comes right before the release, so
        // the release counts at `to`; with equal points this is a plain tap.
        Input& input = world->System<Input>();
        input.PointerDown(from.x, from.y);
        Frames(1);
        input.PointerMove(to.x, to.y);
        input.PointerUp();
        Frames(1);
    }
    void Tap(Vec2 at) { Tap(at, at); }
    Models::GameData Record() {
        // A frame for the save to be requested, then a flush to get it on disk: the record is
        // decoded from the file, not taken from memory.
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
        // Counts are compared before and after, so tones and vibrations from earlier taps do not
        // matter. No frame runs in between: the feedback has to register within the PlayFeedbacks
        // call.
        const uint64_t tones = world->System<Audio>().history().size();
        const uint64_t buzzes = world->System<Haptics>().requestCount();
        GameObject* set = world->Find("/Level/Feedbacks/AreaUnlock");
        EXPECT_NE(set, nullptr);
        set->GetComponent<FeedbackPlayer>()->PlayFeedbacks();
        return {world->System<Audio>().history().size() > tones,
                world->System<Haptics>().requestCount() > buzzes};
    }

    bool Shadows() { return world->System<RenderSettings>().shadows; }
    std::string SettingsFile() {
        Frames(1);
        world->System<Storage>().Flush();
        auto bytes = ReadWholeFile(data.path() / "Settings.json");
        // A missing file reads as an empty string, so a comparison with the expected text fails
        // without touching an absent value.
        return bytes ? std::string(bytes.value().begin(), bytes.value().end()) : "";
    }

    // Declared before `world` and so destroyed after it: the world can still write its last saves
    // into the folder while closing.
    TempFolder data;
    std::unique_ptr<World> world;
    SettingsController* settings = nullptr;
};

TEST_F(SettingsControllerTest, TapsFlipSoundAndVibrationAndTheChoiceOutlivesARestart) {
    Start();
    // The baseline: both come out at first, so a later false means a switch worked and not that
    // the set is silent.
    EXPECT_EQ(PlayUnlockFeedback(), std::make_pair(true, true));
    EXPECT_FALSE(settings->panel->activeSelf());

    Tap(Centre(settings->button));
    ASSERT_TRUE(settings->panel->activeSelf());
    Tap(Centre(settings->soundSwitch));
    EXPECT_EQ(settings->soundText->text, "Sound: off");
    // Only the sound is gone; the vibration still comes, so the two switches do not affect each
    // other.
    EXPECT_EQ(PlayUnlockFeedback(), std::make_pair(false, true));
    Tap(Centre(settings->hapticSwitch));
    EXPECT_EQ(settings->hapticText->text, "Vibration: off");
    EXPECT_EQ(PlayUnlockFeedback(), std::make_pair(false, false));
    Models::GameData saved = Record();
    EXPECT_TRUE(saved.SoundOff);
    EXPECT_TRUE(saved.HapticOff);

    Start();
    // Checked before the panel is opened or tapped, so the saved choice has to be applied by the
    // start itself.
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
    // The press begins on the switch but ends 400 units away from it, so a switch acting on the
    // press alone would fail here.
    Tap(Centre(settings->soundSwitch), Centre(settings->soundSwitch) - Vec2(0, 400));
    EXPECT_FALSE(world->System<Audio>().muted());
    // The button toggles: a second tap closes the panel.
    Tap(Centre(settings->button));
    EXPECT_FALSE(settings->panel->activeSelf());
    EXPECT_FALSE(Record().SoundOff);
}

TEST_F(SettingsControllerTest, TheShadowsSwitchTurnsThemOffAndTheChoiceOutlivesARestart) {
    Start();
    EXPECT_TRUE(Shadows());
    EXPECT_EQ(settings->shadowText->text, "Shadows: on");
    Tap(Centre(settings->button));
    Tap(Centre(settings->shadowSwitch));
    EXPECT_FALSE(Shadows());
    EXPECT_EQ(settings->shadowText->text, "Shadows: off");
    // The whole text is compared, which fixes the field name, the spacing and the final newline.
    EXPECT_EQ(SettingsFile(), "{\"ShadowsOff\":true}\n");
    EXPECT_FALSE(Record().SoundOff) << "the other switches are untouched";

    Start();
    EXPECT_FALSE(Shadows()) << "the restart forgot the choice";
    EXPECT_EQ(settings->shadowText->text, "Shadows: off");
    // --shadows on holds for its run over the saved choice, until the switch is flipped.
    Start(true);
    EXPECT_TRUE(Shadows());
    EXPECT_EQ(settings->shadowText->text, "Shadows: on");
    // Shadows are drawn in this run while the file still says off, so the override stays out of
    // the saved choice.
    EXPECT_EQ(SettingsFile(), "{\"ShadowsOff\":true}\n") << "the command line saved nothing";
    Tap(Centre(settings->button));
    // The run began with shadows on, so the first flip gives off and the second on. The file then
    // holds an explicit false.
    Tap(Centre(settings->shadowSwitch));
    EXPECT_FALSE(Shadows());
    Tap(Centre(settings->shadowSwitch));
    EXPECT_TRUE(Shadows());
    EXPECT_EQ(SettingsFile(), "{\"ShadowsOff\":false}\n");
}

TEST_F(SettingsControllerTest, ADamagedSettingsFileIsPutAsideAndTheDefaultsHold) {
    // A wrong type, an unknown name, valid JSON of the wrong kind and a text cut short. For the
    // last only the file name is expected in the message, not the parser's wording.
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"{\"ShadowsOff\": 1}", "field \"ShadowsOff\" is not true or false"},
        {"{\"ShadowsOf\": true}", "unknown field \"ShadowsOf\""},
        {"[true]", "not a JSON object"},
        {"{\"ShadowsOff\": tru", "Settings.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        world.reset();  // the last world's saves are written
        // Each case gets an empty folder, so what is found in `rejected` comes from this case
        // alone.
        std::filesystem::remove_all(data.path());
        std::filesystem::create_directories(data.path());
        { std::ofstream(data.path() / "Settings.json") << c.text; }
        ::testing::internal::CaptureStderr();
        Start();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_TRUE(Shadows());
        // The file was moved away and the start did not write a new one with the defaults.
        EXPECT_FALSE(std::filesystem::exists(data.path() / "Settings.json"));
        ASSERT_TRUE(std::filesystem::exists(data.path() / "rejected"));
        EXPECT_FALSE(std::filesystem::is_empty(data.path() / "rejected")) << "the file is kept";
    }
}

}  // namespace
}  // namespace tw::test
