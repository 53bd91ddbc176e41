// Feedback sets from level data: what playing, restarting and stopping a set does to its
// targets, the particle, sound and vibration records, and rejected level data.
#include <gtest/gtest.h>

#include "platform/feedback/Audio.h"
#include "platform/feedback/FeedbackPlayer.h"
#include "platform/feedback/Haptics.h"
#include "platform/feedback/ParticleBursts.h"
#include "platform/feedback/ToneMixer.h"
#include "platform/tween/Tweens.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// Plays a feedback set loaded from a scene and reads the outcome back from the world's own
// systems: live tweens and bursts, and the recorded tones and vibrations. The fixture finds the
// player and the icon it punches, and the tests then play, replay or stop the set and advance time
// by whole frames or longer steps. Further tests feed JSON straight to the effect codec to check
// messages and defaults. The last group checks the synthesizer and the mixer on plain sample
// buffers, then joins the mixer to the audio system as its sink.
class FeedbackTest : public SceneFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.LoadSceneNow("FeedbackFixture").ok()) << world.sceneLoadError();
        player = world.Find("moneyPickFeedbacks")->GetComponent<FeedbackPlayer>();
        icon = world.Find("Hud/CoinIcon");
        ASSERT_NE(player, nullptr);
        ASSERT_NE(icon, nullptr);
        Frames(1);
    }
    /// Plays the set the way a scene event does: through the registered method.
    void PlayByEvent() {
        // Class and method are looked up by name, so this also checks that both are registered. A
        // failed ASSERT leaves only this helper, not the calling test.
        const ComponentInfo* info = ComponentRegistry::Instance().Find("FeedbackPlayer");
        ASSERT_NE(info, nullptr);
        const auto it = info->methods.find("PlayFeedbacks");
        ASSERT_NE(it, info->methods.end());
        Event e;
        e.AddPersistent(Ref<Component>(player), it->second, "moneyPickFeedbacks:PlayFeedbacks");
        e.Invoke();
    }
    // Refers to the system's own list, which changes as frames run or the set is replayed; copy an
    // id out to compare it later.
    const std::vector<ParticleBurst>& bursts() { return world.System<ParticleBursts>().live(); }

    FeedbackPlayer* player = nullptr;
    GameObject* icon = nullptr;
};

TEST_F(FeedbackTest, PlayingRunsEveryEffectOfTheSet) {
    EXPECT_EQ(player->setName(), "moneyPickFeedbacks");
    EXPECT_FALSE(player->IsPlaying());
    PlayByEvent();
    // No frame runs between playing and this reading, so it equals the start time recorded for the
    // tone.
    const double t0 = world.time();
    EXPECT_TRUE(player->IsPlaying());

    // The tone and the vibration are recorded (headless: no sink, so silent).
    const auto& tones = world.System<Audio>().history();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].tone.frequency, 880);
    EXPECT_EQ(tones[0].tone.waveform, Waveform::Square);
    EXPECT_EQ(tones[0].tone.volume, 0.4f);
    EXPECT_EQ(tones[0].startTime, t0);
    const auto& vibrations = world.System<Haptics>().history();
    ASSERT_EQ(vibrations.size(), 1u);
    EXPECT_EQ(vibrations[0].durationMs, 40);

    // Two bursts: one at its target, one at the player's own position.
    ASSERT_EQ(bursts().size(), 2u);
    EXPECT_EQ(bursts()[0].origin, Vec3(3, 0, 4));
    EXPECT_EQ(bursts()[0].particles.size(), 8u);
    EXPECT_NEAR(bursts()[0].settings.color.r, 1.0f, 1e-6f);
    EXPECT_NEAR(bursts()[0].settings.color.g, 215 / 255.0f, 1e-6f);
    EXPECT_EQ(bursts()[1].origin, Vec3(0, 1, 0));

    // The punch's first swing (1/6 of 0.3 s) takes the icon out to 1.3.
    Frames(3);
    EXPECT_NEAR(icon->localScale.x, 1.3f, 1e-4f);
    // At 0.1 s particles have flown at their speed; gravity pulls the second burst down.
    Frames(3);
    for (const Particle& p : bursts()[0].particles)
        EXPECT_NEAR(glm::length(p.position - Vec3(3, 0, 4)), 2 * 0.1f, 1e-4f);
    // The launch speed is recovered by adding back what six steps of gravity took away. Because
    // velocity is updated before position, the fall after 0.1 s is 9.8 * 21 / 3600 = 0.0572, not
    // the 0.049 of the smooth formula.
    for (const Particle& p : bursts()[1].particles) {
        const float v0 = p.velocity.y + 9.8f * 0.1f;
        // Six steps of 1/60 s, velocity first: v0 t - g dt^2 (1 + ... + 6).
        EXPECT_NEAR(p.position.y - 1, v0 * 0.1f - 9.8f * 21 / 3600, 1e-4f);
    }
    EXPECT_FALSE(world.System<Audio>().IsSounding(tones[0].voice)) << "0.08 s tone is over";

    // Now 0.35 s in: past the 0.3 s punch, but before the shorter burst ends at 0.5 s.
    Step(0.25);
    EXPECT_EQ(icon->localScale, Vec3(1)) << "the punch ends exactly at the rest scale";
    EXPECT_TRUE(player->IsPlaying()) << "bursts live 0.5 and 0.6 s";
    // Now 0.65 s in, past the longer burst's 0.6 s, so nothing keeps the set playing.
    Step(0.3);
    EXPECT_TRUE(bursts().empty());
    EXPECT_FALSE(player->IsPlaying());
}

TEST_F(FeedbackTest, PlayingAgainStartsOverFromRest) {
    PlayByEvent();
    // Four frames are about 0.067 s, so the punch is mid-swing and the 0.08 s tone would still
    // sound if the replay did not stop it.
    Frames(4);
    ASSERT_NE(icon->localScale, Vec3(1));
    const uint64_t firstBurst = bursts()[0].id;
    const uint64_t firstVoice = world.System<Audio>().history()[0].voice;

    player->PlayFeedbacks();
    EXPECT_EQ(icon->localScale, Vec3(1)) << "the running punch went back to rest first";
    // One tween, not two: the interrupted punch was removed when the new one began.
    EXPECT_EQ(world.System<Tweens>().liveCount(), 1u);
    ASSERT_EQ(bursts().size(), 2u) << "the old bursts were replaced, not added to";
    EXPECT_NE(bursts()[0].id, firstBurst);
    EXPECT_FALSE(world.System<Audio>().IsSounding(firstVoice));
    // A stopped tone keeps its place in the history and is only marked, so the replay makes two
    // entries.
    EXPECT_TRUE(world.System<Audio>().history()[0].stopped);
    EXPECT_EQ(world.System<Audio>().history().size(), 2u);

    // The level's idiom: deactivate, activate, play; many times, mid-swing.
    for (int i = 0; i < 10; ++i) {
        // 0.05 s is one full swing out, where the icon is furthest from rest. A restart that took
        // this scale as its rest would grow the icon each round.
        Frames(3);
        player->gameObject().SetActive(false);
        player->gameObject().SetActive(true);
        player->PlayFeedbacks();
        EXPECT_EQ(icon->localScale, Vec3(1)) << "restart " << i;
    }
    Step(0.5);
    EXPECT_EQ(icon->localScale, Vec3(1)) << "no drift after repeated restarts";
    // One play by event, one direct replay and ten from the loop.
    EXPECT_EQ(world.System<Haptics>().requestCount(), 12u);
}

TEST_F(FeedbackTest, StoppingEndsEverythingTheSetStarted) {
    PlayByEvent();
    Frames(2);
    player->StopFeedbacks();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(icon->localScale, Vec3(1));
    EXPECT_TRUE(bursts().empty());
    EXPECT_EQ(world.System<Tweens>().liveCount(), 0u);
    // Bursts of other sets are left alone.
    const uint64_t other = world.System<ParticleBursts>().Emit({}, Vec3(0));
    // The set has nothing running any more, so a second stop must be harmless and must go by what
    // this player started, not by all live bursts.
    player->StopFeedbacks();
    EXPECT_TRUE(world.System<ParticleBursts>().IsAlive(other));
}

TEST_F(FeedbackTest, ATargetThatIsGoneIsSkipped) {
    world.Destroy(icon);
    world.Destroy(world.Find("Worker"));
    Frames(1);
    player->PlayFeedbacks();
    // The punch has no fallback: without its icon, no tween is made.
    EXPECT_EQ(world.System<Tweens>().liveCount(), 0u);
    ASSERT_EQ(bursts().size(), 2u);
    EXPECT_EQ(bursts()[0].origin, Vec3(0, 1, 0)) << "a burst falls back to the player";
}

// --- Level data ----------------------------------------------------------------------------

TEST(FeedbackDataTest, BadEffectsAreRejectedWithTheirPlace) {
    World world;
    struct Case {
        const char* json;
        // A fragment the error must contain, not the whole text.
        const char* message;
    };
    const Case cases[] = {
        {R"([{"punch": [1, 1, 1]}])", "FeedbackPlayer.effects[0].kind: missing"},
        {R"([{"kind": "Confetti"}])",
         "effects[0].kind: unknown name \"Confetti\" (one of: ScalePunch, ParticleBurst, Sound, "
         "Vibration)"},
        {R"([{"kind": "Vibration"}, {"kind": "Sound", "frequncy": 3}])",
         "effects[1].frequncy: unknown field"},
        {R"([{"kind": "Vibration", "durationMs": 0.5}])",
         "effects[0].durationMs: expected a whole number"},
        {R"([{"kind": "Sound", "waveform": "Saw"}])", "unknown name \"Saw\""},
        {R"(["ScalePunch"])", "effects[0]: expected an effect object"},
        {R"([{"kind": "ScalePunch", "target": 3}])", "effects[0].target: expected an object path"},
        {R"([{"kind": 2}])", "effects[0].kind: expected an enumeration name"},
    };
    for (const Case& c : cases) {
        // Each case gets its own context and output list, so nothing left by a failed read reaches
        // the next one.
        LoadContext ctx(world, "Level.json");
        // Object path and field are filled in beforehand; the codec adds the index and the member,
        // giving for instance "FeedbackPlayer.effects[0].kind".
        ctx.where().objectPath = "/Set";
        ctx.where().field = "FeedbackPlayer.effects";
        std::vector<FeedbackEffect> effects;
        const Status s =
            FieldCodec<std::vector<FeedbackEffect>>::Read(Json::parse(c.json), effects, ctx);
        ASSERT_FALSE(s.ok()) << c.json;
        EXPECT_NE(s.error().find(c.message), std::string::npos) << s.error();
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // error begins with file and object.
        EXPECT_EQ(s.error().rfind("Level.json: /Set: ", 0), 0u) << s.error();
    }
}

TEST(FeedbackDataTest, EffectsLeftOutFieldsKeepDefaults) {
    World world;
    LoadContext ctx(world, "Level.json");
    std::vector<FeedbackEffect> effects;
    const Status s = FieldCodec<std::vector<FeedbackEffect>>::Read(
        Json::parse(R"([{"kind": "Sound", "frequency": 660}, {"kind": "ScalePunch"}])"), effects,
        ctx);
    ASSERT_TRUE(s.ok()) << s.error();
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].kind(), FeedbackKind::Sound);
    const auto& tone = std::get<SoundEffect>(effects[0].effect);
    EXPECT_EQ(tone.frequency, 660);
    // Compared with a default Tone rather than a number, so the test follows a change of that
    // default.
    EXPECT_EQ(tone.duration, Tone{}.duration);
    EXPECT_EQ(effects[1].kind(), FeedbackKind::ScalePunch);
    EXPECT_EQ(std::get<ScalePunchEffect>(effects[1].effect).vibrato, 10);
}

// Separate from FeedbackTest so that these tests start without the fixture scene, which the check
// for an empty world below depends on.
class FeedbackSceneTest : public SceneFixture {};

TEST_F(FeedbackSceneTest, ASceneWithABadEffectIsNotLoaded) {
    const Status s = world.LoadSceneNow("FeedbackBroken");
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().find("FeedbackBroken.json"), std::string::npos) << s.error();
    EXPECT_NE(s.error().find("effects[1].kind: unknown name \"Confetti\""), std::string::npos)
        << s.error();
    // One bad effect refuses the whole scene, with no objects left half loaded.
    EXPECT_TRUE(world.Roots().empty());
}

// --- Tones ---------------------------------------------------------------------------------

TEST(ToneTest, SynthesisHasTheLengthPitchAndLevelAsked) {
    constexpr int kRate = 48000;
    for (Waveform w : {Waveform::Sine, Waveform::Square, Waveform::Triangle}) {
        const Tone tone{500, 0.1f, 0.4f, w};
        const std::vector<float> s = Synthesize(tone, kRate);
        // 0.1 s at 48000 samples a second.
        ASSERT_EQ(s.size(), 4800u) << EnumName(w);
        EXPECT_EQ(s.front(), 0.0f) << "faded in";
        EXPECT_NEAR(s.back(), 0.0f, 1e-3f) << "faded out";
        float peak = 0;
        int crossings = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            peak = std::max(peak, std::abs(s[i]));
            // Zero counts as positive, so passing through an exact zero sample is one sign change,
            // not two.
            if (i > 0 && (s[i - 1] < 0) != (s[i] < 0))
                ++crossings;
        }
        EXPECT_NEAR(peak, 0.4f, 1e-3f) << EnumName(w);
        // 500 Hz over 0.1 s: 50 cycles, two sign changes each.
        EXPECT_NEAR(crossings, 100, 2) << EnumName(w);
    }
    // Away from the fades each shape is itself: a quarter cycle in (24 samples at 500 Hz).
    const size_t q = 2400 + 24;
    // A cycle is 96 samples, so 2400 is exactly 25 cycles and 24 more reach the crest.
    EXPECT_NEAR(Synthesize({500, 0.1f, 0.4f, Waveform::Sine}, kRate)[q], 0.4f, 1e-4f);
    // 64 samples into the cycle, in the negative half that starts at 48.
    EXPECT_EQ(Synthesize({500, 0.1f, 0.4f, Waveform::Square}, kRate)[q + 40], -0.4f);
    // 48 samples in, where the triangle crosses zero.
    EXPECT_NEAR(Synthesize({500, 0.1f, 0.4f, Waveform::Triangle}, kRate)[q + 24], 0.0f, 1e-4f);
    // No duration gives no samples.
    EXPECT_TRUE(Synthesize({500, 0, 0.4f, Waveform::Sine}, kRate).empty());
}

TEST(ToneTest, MixerSumsClampsAndDropsFinishedSounds) {
    ToneMixer mixer(8);
    mixer.Play(1, {0.5f, 0.5f, 0.5f, 0.5f});
    mixer.Play(2, {0.75f, -0.25f});
    float out[3];
    mixer.Mix(out, 3);
    // The sum is clamped, not each voice: 0.5 + 0.75 = 1.25 becomes 1. The next samples give 0.5 -
    // 0.25 = 0.25, and the third has only the first voice left.
    EXPECT_EQ(out[0], 1.0f) << "1.25 clamped";
    EXPECT_EQ(out[1], 0.25f);
    EXPECT_EQ(out[2], 0.5f);
    EXPECT_EQ(mixer.voiceCount(), 1u) << "the short one is done";
    mixer.Stop(1);
    mixer.Mix(out, 3);
    // The buffer still held 1.0 from the first mix, so a zero shows that Mix overwrites its output
    // even with no voices.
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(mixer.voiceCount(), 0u);
}

TEST_F(FeedbackSceneTest, AudioSendsTonesToAnInstalledSinkAndRecordsThemAll) {
    Audio& audio = world.System<Audio>();
    ToneMixer mixer(1000);
    audio.SetSink(&mixer);
    const uint64_t v = audio.PlayTone({250, 0.5f, 0.5f, Waveform::Sine});
    EXPECT_EQ(mixer.voiceCount(), 1u);
    EXPECT_TRUE(audio.IsSounding(v));
    std::vector<float> out(10);
    mixer.Mix(out.data(), out.size());
    EXPECT_NE(out[9], 0.0f);
    audio.StopTone(v);
    EXPECT_EQ(mixer.voiceCount(), 0u);
    EXPECT_FALSE(audio.IsSounding(v));
    // The mixer lives on this test's stack and the world outlives it, so the sink must be taken
    // out before the test returns. The tones below are then only recorded.
    audio.SetSink(nullptr);

    // The record keeps the latest tones only, so a long session does not grow it.
    for (int i = 0; i < 300; ++i)
        audio.PlayTone({static_cast<float>(100 + i), 0.05f, 0.5f, Waveform::Sine});
    // Older entries are dropped, not newer ones: the last frequency is 100 + 299 = 399, while the
    // play count still includes the first tone and reaches 301.
    EXPECT_EQ(audio.history().size(), Audio::kHistoryLength);
    EXPECT_EQ(audio.history().back().tone.frequency, 399);
    EXPECT_EQ(audio.playedCount(), 301u);
}

}  // namespace
}  // namespace tw::test
