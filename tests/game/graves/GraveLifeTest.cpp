// The grave's life from the worker's side: counted and uncounted hits, the collider and
// blend shape following the progress, its own save file and what a load shows, the coffin's
// 19 passes with the clumps flying back, the tombstone, the pay-out, the prompts with the
// worker inside, and the label tint.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <span>

#include "game/flow/LevelController.h"
#include "game/graves/OnePointController.h"
#include "game/world/EditTime.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/ui/SpriteRenderer.h"
#include "tests/game/graves/GraveFixture.h"

namespace tw::test {
namespace {

using GraveLifeTest = GraveFixture;

/// The hole's depth as drawn (a clamped last hit sets the weight past 100).
float Blend(const GraveController& g) {
    // Read from the renderer and not from currentProgress, so tests can compare what is drawn with
    // what the grave counts.
    return g.skinnedMeshRenderer->drawnBlendWeight();
}

TEST_F(GraveLifeTest, HitsCountUpToTheFullGraveAndEachIsSaved) {
    struct Case {
        const char* path;
        const char* key;
        std::vector<float> progress;  // after each hit
    };
    // At 20 per hit the first grave fills in five hits. At 30 the fourth hit would reach 120, so
    // it ends at 100.
    const Case cases[] = {
        {"/Island/Land_0/Grave", "Land_0_0", {20, 40, 60, 80, 100}},
        // 30 per hit: the last hit is clamped at 100.
        {"/Island/Land_1/Plain", "Land_1_0", {30, 60, 90, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        GraveController& g = Grave(c.path);
        int completed = 0;
        g.OnDiggingCompleted.AddListener([&] { ++completed; });
        // The spoil heap's size before any hit; its growth is measured against this further down.
        const Vec3 spoil = g.DiggedLand->localScale;
        EXPECT_TRUE(g.textParent->activeSelf());
        EXPECT_FALSE(File(c.key)) << "nothing is written before the first hit";
        for (size_t i = 0; i < c.progress.size(); ++i) {
            SCOPED_TRACE("hit " + std::to_string(i + 1));
            Hit(g);
            EXPECT_FLOAT_EQ(g.currentProgress, c.progress[i]);
            // On Plain's fourth hit, 90 + 30, the drawn weight still has to read 100.
            EXPECT_FLOAT_EQ(Blend(g), c.progress[i]);
            // The collider sinks 0.8 per counted hit, clamped or not.
            EXPECT_NEAR(g.cl->center.y, 5.05f - 0.8f * static_cast<float>(i + 1), 1e-4f);
            // File flushes the storage first, so this shows that the hit itself asked for a save,
            // not a later frame.
            auto f = File(c.key);
            ASSERT_TRUE(f);
            EXPECT_FLOAT_EQ(f->digProgress, c.progress[i]);
            const bool last = i + 1 == c.progress.size();
            EXPECT_EQ(f->graveState, last ? GraveState::digged : GraveState::original);
            // The event comes with the hit that fills the grave, and on that same hit the grave
            // stops being diggable.
            EXPECT_EQ(completed, last ? 1 : 0);
            EXPECT_EQ(g._canDiggable(), !last);
        }
        EXPECT_FALSE(g.textParent->activeSelf());
        EXPECT_TRUE(g.coffinUI->activeSelf());
        // The heap grows by 3 units per 100 progress, counted by hits and not by the clamped
        // progress: 5 hits of 20 give 3.0, while 4 hits of 30 give 3.6.
        EXPECT_NEAR(g.DiggedLand->localScale.y - spoil.y,
                    3 * g.progressPerHit / 100 * static_cast<float>(c.progress.size()), 1e-4f);
        // A full grave takes no more hits.
        Hit(g);
        // The worker is marked as digging here too, so it is the full grave that turns the hit
        // away, and completion is not announced twice.
        EXPECT_FLOAT_EQ(g.currentProgress, 100);
        EXPECT_EQ(completed, 1);
    }
}

TEST_F(GraveLifeTest, AStrokeWhileTheWorkerIsNotDiggingOnlyTurnsItAndHidesTheLabel) {
    GraveController& g = First();
    worker->gameObject().SetPosition(Vec3(0, 0, 2));  // in front of the grave: +z local
    worker->digging = false;
    // Called directly because the Hit helper would set the dig flag and turn this into a counted
    // hit.
    g.HitShovel(worker, nullptr);
    EXPECT_NEAR(worker->gameObject().eulerAngles().y, 180, 1e-3) << "turned along the grave";
    EXPECT_FALSE(g.textParent->activeSelf());
    EXPECT_FLOAT_EQ(g.currentProgress, 0);
    EXPECT_FLOAT_EQ(g.cl->center.y, 5.05f);
    EXPECT_FALSE(File("Land_0_0")) << "no save";
}

TEST_F(GraveLifeTest, ALoadShowsTheStoredStageAndPlacesTheColliderByTheStoredProgress) {
    struct Case {
        SaveGraveRecord stored;
        // The collider starts at 5.05 and sinks 0.8 for each 20 of stored progress: 40 gives 5.05
        // - 1.6 = 3.45, and 100 gives 5.05 - 4 = 1.05. A stored 20 is the exception and stays at
        // 5.05, although the same hit made in play lowers it to 4.25.
        float centre;
        const char* shown;   // model shown, or "" for none
        const char* prompt;  // prompt shown, or ""
        // The label belongs to an untouched grave only; a stored 20 already hides it.
        bool label;
    };
    const Case cases[] = {
        {{GraveState::original, 20}, 5.05f, "", "", false},  // exactly 20: not lowered
        {{GraveState::original, 40}, 3.45f, "", "", false},
        {{GraveState::original, 0}, 5.05f, "", "", true},
        {{GraveState::digged, 100}, 1.05f, "Spoil", "CoffinPrompt", false},
        {{GraveState::coffinCompleted, 100}, 1.05f, "Incomplete", "StonePrompt", false},
        {{GraveState::fullyCompleted, 100}, 1.05f, "Full", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.stored.graveState)) + " at " +
                     std::to_string(c.stored.digProgress));
        // Written straight into the folder behind the running world. Restart flushes pending saves
        // first, so this relies on the grave having none that would replace the record.
        Store("Land_0_2", c.stored);
        Restart();
        // Looked up again in every round: Restart destroys the world that held the previous
        // object.
        GraveController& g = Grave("/Island/Land_0/Lone");
        EXPECT_EQ(g.graveState(), c.stored.graveState);
        EXPECT_FLOAT_EQ(g.currentProgress, c.stored.digProgress);
        EXPECT_FLOAT_EQ(Blend(g), c.stored.digProgress);
        EXPECT_NEAR(g.cl->center.y, c.centre, 1e-4f);
        EXPECT_EQ(g.textParent->activeSelf(), c.label);
        // In rows whose `shown` is neither of these names, both models have to be hidden.
        for (const char* model : {"Incomplete", "Full"})
            EXPECT_EQ(g.gameObject().Find(model)->activeSelf(), std::string(c.shown) == model)
                << model;
        // No row names MultiPrompt, so it has to stay hidden at each stage.
        for (const char* prompt : {"CoffinPrompt", "StonePrompt", "MultiPrompt"})
            EXPECT_EQ(g.gameObject().Find(prompt)->activeSelf(), std::string(c.prompt) == prompt)
                << prompt;
    }
}

TEST_F(GraveLifeTest, AGraveWithoutAFileKeepsItsStateAndALoadWritesNothing) {
    GraveController& g = First();
    // Values a fresh grave would not have. With no file to read, LoadGame leaves the state as it
    // is, and the 60 does not become the current progress.
    g.savedGame.graveState = GraveState::digged;
    g.savedGame.digProgress = 60;
    g.LoadGame();
    EXPECT_EQ(g.graveState(), GraveState::digged);
    EXPECT_FLOAT_EQ(g.currentProgress, 0);
    EXPECT_FALSE(File("Land_0_0")) << "a load writes nothing";

    // A grave with no unlockable above it has no key: it digs but keeps no file.
    GraveController& keyless = Grave("/Loose/Keyless");
    EXPECT_EQ(keyless.unlockKey(), "");
    Hit(keyless);
    EXPECT_FLOAT_EQ(keyless.currentProgress, 20);
    // The key is the tile's name and the grave's index on it, not the grave's own name. That keeps
    // the two graves called "Grave" apart and gives Lone, the third, Land_0_2.
    EXPECT_EQ(First().unlockKey(), "Land_0_0");
    EXPECT_EQ(Grave("/Island/Land_0/Lone").GetKey(), "Land_0_2");
}

TEST_F(GraveLifeTest, ADamagedFileIsKeptAsideAndTheGraveStartsAfresh) {
    ASSERT_TRUE(
        w->System<Storage>().folder().Write("/Land_0_2.save", std::vector<uint8_t>{0, 1, 2, 3}));
    // Capturing starts before the restart because the load is what reports the damaged file.
    testing::internal::CaptureStderr();
    Restart();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Land_0_2.save"), std::string::npos) << err;
    GraveController& g = Grave("/Island/Land_0/Lone");
    EXPECT_EQ(g.graveState(), GraveState::original);
    // Moved and not copied: the name is free again for a new save.
    EXPECT_FALSE(w->System<Storage>().folder().Exists("/Land_0_2.save"));
    EXPECT_TRUE(std::filesystem::exists(data.path() / "rejected"));
}

class DroppedGraveTest : public GraveFixture {
protected:
    /// Digs `g` out, throwing `clumps` clumps first.
    void DigOut(GraveController& g, int clumps = 0) {
        // Clumps come from the template and are handed over through AddPlant before the first hit,
        // so the grave has them by the time a drop starts.
        auto t = w->assets().LoadTemplate("templates/graves/Clump");
        ASSERT_TRUE(t.ok()) << t.error();
        for (int i = 0; i < clumps; ++i) {
            GameObject& c = w->Instantiate(*t.value(), Vec3(2, 0, 0), Identity());
            c.name = "clump " + std::to_string(i);
            g.AddPlant(&c);
        }
        // Asks the grave itself when to stop, so the helper works for 20 and for 30 per hit.
        while (g._canDiggable())
            Hit(g);
    }
    /// Starts a drop sequence on the worker, as its delivery does.
    void Drop(Routine r) { worker->StartCoroutine(std::move(r)); }
};

TEST_F(DroppedGraveTest, TheCoffinGoesDownIn19PassesAndTheClumpsFlyBackLastFirst) {
    GraveController& g = First();
    DigOut(g, 4);
    // Copied before the drop, since the grave empties its own list as the clumps leave. A Ref
    // turns false once its object is destroyed, which the end of the test uses.
    std::vector<Ref<GameObject>> thrown(g.diggedPlants.begin(), g.diggedPlants.end());
    int dropped = 0;
    g.OnDropCompleted.AddListener([&] { ++dropped; });
    Drop(g.DropCoffin(1.0f));
    // No frame has run since Drop, so the routine has to do all this before its first wait.
    EXPECT_TRUE(g.coffinProgress);
    EXPECT_EQ(g.graveState(), GraveState::coffinCompleted);
    EXPECT_FALSE(g.coffinUI->activeSelf());
    // Saved at once: the coffin has left the ledger already.
    EXPECT_EQ(File("Land_0_0")->graveState, GraveState::coffinCompleted);

    // Each pass sets the next weight: 95, 90, ... 5; clumps go in passes 1, 5, 9, 13.
    std::vector<float> weights;
    std::vector<size_t> clumpsLeft;
    float last = Blend(g);
    // At most 300 frames, 5 seconds, so a sequence that gets stuck fails the test and does not
    // hang it.
    for (int f = 0; f < 300 && g.coffinProgress; ++f) {
        Frames(1);
        // Only changes are recorded, with the number of clumps left at that moment. Two passes
        // within one frame would show up as a missing weight.
        if (Blend(g) != last) {
            last = Blend(g);
            weights.push_back(last);
            clumpsLeft.push_back(g.diggedPlants.size());
        }
    }
    // From 100 in steps of 5 down to 5 makes 19 weights. The assert also guards the indexing
    // below.
    ASSERT_EQ(weights.size(), 19u);
    for (size_t i = 0; i < weights.size(); ++i) {
        EXPECT_FLOAT_EQ(weights[i], 95 - 5 * static_cast<float>(i)) << i;
        const size_t pass = i + 1;
        // One clump leaves in every fourth pass from the first on: pass 4 still has 3 left, pass 5
        // has 2, and from pass 13 on none remain.
        const size_t flown = pass >= 13 ? 4 : pass >= 9 ? 3 : pass >= 5 ? 2 : 1;
        EXPECT_EQ(clumpsLeft[i], 4 - flown) << "pass " << pass;
    }
    EXPECT_FALSE(g.coffinProgress);
    EXPECT_TRUE(g.IncompleteGrave->activeSelf());
    EXPECT_FALSE(g.DiggedLand->activeSelf());
    EXPECT_TRUE(g.stoneUI->activeSelf());
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(File("Land_0_0")->graveState, GraveState::coffinCompleted);
    // A clump leaves the grave's list when it takes off but exists until it lands, so the last
    // flights need time to end.
    Step(0.6);
    for (auto& c : thrown)
        EXPECT_FALSE(c) << "each clump is removed after its flight";
}

TEST_F(DroppedGraveTest, SameNamedGravesOnOneTileShareEveryClump) {
    GraveController& first = First();
    // Taken by child index, because both graves have the same path and a lookup by path gives the
    // first one.
    GraveController& second =
        *w->Find("/Island/Land_0")->GetChild(1).GetComponent<GraveController>();
    ASSERT_EQ(second.gameObject().name, "Grave");
    ASSERT_NE(&second, &first);
    GraveController& lone = Grave("/Island/Land_0/Lone");
    DigOut(first, 2);
    EXPECT_EQ(first.diggedPlants.size(), 2u);
    // The clumps were added to `first` alone, yet its namesake holds them too, while Lone on the
    // same tile has none.
    EXPECT_EQ(second.diggedPlants.size(), 2u);
    EXPECT_EQ(lone.diggedPlants.size(), 0u);
    // The same object in both lists, not a copy, so destroying a clump affects both graves.
    EXPECT_EQ(second.diggedPlants[0].get(), first.diggedPlants[0].get());
}

TEST_F(DroppedGraveTest, WithATombstoneTheGravePaysOnlyAtTheTombstonesEnd) {
    GraveController& g = First();
    DigOut(g);
    const int32_t before = Coins();
    Drop(g.DropCoffin(1.0f));
    // Long enough for the coffin's part to finish, so coins paid by it would have arrived.
    Step(4);
    EXPECT_EQ(Coins(), before) << "the coffin alone pays nothing here";
    Drop(g.DropTombStone(1.5f));
    // The final state is set as the tombstone drop begins; the finished model appears only after
    // the 1.5 seconds passed in, checked at 1.55.
    EXPECT_EQ(g.graveState(), GraveState::fullyCompleted);
    EXPECT_FALSE(g.stoneUI->activeSelf());
    Step(1.55);
    EXPECT_TRUE(g.FullGrave->activeSelf());
    Step(2);
    EXPECT_EQ(Coins(), before + 5);
    EXPECT_EQ(File("Land_0_0")->graveState, GraveState::fullyCompleted);
    EXPECT_EQ(w->System<GravePayouts>().Owed("Land_0_0"), 0) << "the debt is settled";
}

TEST_F(DroppedGraveTest, WithoutATombstoneTheCoffinFinishesTheGraveAndPays) {
    GraveController& g = Plain();
    DigOut(g);
    const int32_t before = Coins();
    Drop(g.DropCoffin(1.0f));
    // This grave takes no tombstone, so the coffin leads straight to the final state and skips
    // coffinCompleted.
    EXPECT_EQ(g.graveState(), GraveState::fullyCompleted);
    // The debt is on the books from the first moment, though the coins arrive seconds later. A
    // game closed in between can still pay from it.
    EXPECT_EQ(w->System<GravePayouts>().Owed("Land_1_0"), 5) << "owed before the grave is saved";
    Step(3.1);
    EXPECT_FALSE(g.stoneUI->activeSelf()) << "no tombstone asked for";
    Step(1.5);
    EXPECT_EQ(Coins(), before + 5);
    EXPECT_EQ(w->System<GravePayouts>().Owed("Land_1_0"), 0);
}

TEST_F(DroppedGraveTest, ARestartBeforeTheCoinsLandPaysThemOnceAtTheNextStart) {
    GraveController& g = First();
    DigOut(g);
    Drop(g.DropCoffin(1.0f));
    Step(4);
    // Taken after the coffin part, so only the tombstone's pay-out can change the count.
    const int32_t before = Coins();
    Drop(g.DropTombStone(1.5f));
    Step(1.7);  // the marker is rising
    ASSERT_EQ(Coins(), before);
    // At this point the grave is stored as finished and the coins are not credited; the recorded
    // debt is all that still knows of them.
    Restart();
    EXPECT_EQ(First().graveState(), GraveState::fullyCompleted);
    EXPECT_TRUE(First().FullGrave->activeSelf());
    Step(3);
    EXPECT_EQ(Coins(), before + 5);
    // A debt left in the file after paying would be paid a second time here.
    Restart();
    Step(3);
    EXPECT_EQ(Coins(), before + 5) << "paid once";
}

TEST_F(DroppedGraveTest, ARestartRightAfterTheCoffinLeftTheStackKeepsItInTheGrave) {
    GraveController& g = First();
    DigOut(g);
    Drop(g.DropCoffin(1.0f));
    Step(0.5);  // before the first pass
    Restart();
    GraveController& again = First();
    // The coffin's passes are not played again: the load goes by the stored state and shows the
    // result of the finished drop.
    EXPECT_EQ(again.graveState(), GraveState::coffinCompleted);
    EXPECT_TRUE(again.IncompleteGrave->activeSelf());
    EXPECT_TRUE(again.stoneUI->activeSelf()) << "it asks for the tombstone next";
    EXPECT_FLOAT_EQ(again.currentProgress, 100);
}

TEST_F(GraveLifeTest, PromptsWaitWhileTheWorkerIsInTheGraveWithHalfASecondsGrace) {
    GraveController& g = First();
    while (g._canDiggable())
        Hit(g);
    ASSERT_TRUE(g.coffinUI->activeSelf());
    // Hidden by hand, so a prompt seen later was brought back by the calls under test.
    g.HideCoffinUI();
    g.PlayerInGrave(true);
    g.ShowCoffinUI();
    EXPECT_FALSE(g.coffinUI->activeSelf()) << "no new prompt while the worker is inside";
    // Out and back in within 0.5 s: nothing changes.
    g.PlayerInGrave(false);
    Step(0.3);
    g.PlayerInGrave(true);
    // By now 0.8 seconds have passed since the worker stepped out, more than the grace of 0.5, so
    // coming back has to cancel the pending exit.
    Step(0.5);
    EXPECT_TRUE(g.inGrave);
    EXPECT_FALSE(g.coffinUI->activeSelf());
    // Out for good: the coffin prompt comes back 0.5 s later.
    g.PlayerInGrave(false);
    Step(0.45);
    // The flag itself lags behind: at 0.45 seconds the worker still counts as inside, at 0.55 no
    // longer.
    EXPECT_TRUE(g.inGrave);
    Step(0.1);
    EXPECT_FALSE(g.inGrave);
    EXPECT_TRUE(g.coffinUI->activeSelf());
}

TEST_F(GraveLifeTest, TheLabelTurnsYellowWhileTheWorkerTouchesTheGrave) {
    GraveController& g = First();
    auto* sprite = g.textParent->GetComponent<SpriteRenderer>();
    worker->gameObject().SetPosition(g.transform().position() + Vec3(0, 5, 0));
    // The worker was moved by hand between frames, so the physics side is brought up to date
    // before contacts are looked at.
    w->System<Physics>().SyncTransforms();
    Step(0.1);
    EXPECT_EQ(sprite->color, Color(1, 234 / 255.0f, 0, 1));
    worker->gameObject().SetPosition(Vec3(0, 0, -30));
    w->System<Physics>().SyncTransforms();
    Step(0.1);
    EXPECT_EQ(sprite->color, Color(1, 1, 1, 1));
}

}  // namespace
}  // namespace tw::test

namespace tw::test {
namespace {

TEST_F(DroppedGraveTest, ADamagedPayoutFileIsReportedKeptAsideAndOwesNothing) {
    // Text that is no JSON, a negative debt, an unknown field beside a valid debt, and lists
    // nested 40 deep.
    const char* bad[] = {
        "not json at all",
        "{\"owed\": {\"Land_0_0\": -5}}",
        "{\"owed\": {\"Land_0_0\": 5}, \"extra\": 1}",
        ("{\"owed\": "
         "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}"),
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // The grave is stored as finished, the state in which a debt falls due, so a debt wrongly
        // accepted would show up as coins.
        Store("Land_0_0", {GraveState::fullyCompleted, 100});
        const std::string s(text);
        ASSERT_TRUE(w->System<Storage>().folder().Write(GravePayouts::kFileName,
                                                        std::vector<uint8_t>(s.begin(), s.end())));
        testing::internal::CaptureStderr();
        Restart();
        const int32_t before = Coins();
        // The same 3 seconds in which a valid debt is paid after a restart.
        Step(3);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("GravePayouts.json"), std::string::npos) << err;
        EXPECT_EQ(Coins(), before) << "nothing is paid from a file that cannot be read";
        EXPECT_FALSE(w->System<Storage>().folder().Exists(GravePayouts::kFileName));
    }
    // One file for each of the four cases: a later rejected file must not replace an earlier one
    // of the same name.
    EXPECT_GE(std::distance(std::filesystem::directory_iterator(data.path() / "rejected"),
                            std::filesystem::directory_iterator()),
              4);
}

}  // namespace
}  // namespace tw::test

namespace tw::test {
namespace {

TEST_F(GraveLifeTest, ADesignersPassOverTheSceneSavesNothing) {
    // The returned object is not needed; asking for the system is what switches the world to this
    // mode, so it has to come before the hit.
    w->System<EditTime>();
    Hit(First());
    EXPECT_FLOAT_EQ(First().currentProgress, 20) << "the rules still run";
    EXPECT_FALSE(File("Land_0_0"));
}

}  // namespace
}  // namespace tw::test

namespace tw::test {
namespace {

/// The files in the data folder's rejected/ whose names start with `name` (without "/").
std::vector<std::filesystem::path> RejectedFiles(const std::filesystem::path& root,
                                                 const std::string& name) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // With the error code a missing rejected/ folder gives an empty list and no exception. Names
    // are matched by their start, so whatever follows the original name does not matter.
    for (const auto& e : std::filesystem::directory_iterator(root / "rejected", ec))
        if (e.path().filename().string().starts_with(name))
            out.push_back(e.path());
    return out;
}

std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take each byte as it is, whitespace included, which the
    // byte-for-byte comparisons need.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An oversized file is content the game refuses: it is kept in rejected/ and the grave
// starts a fresh file. A FIFO is not a file the game can read at all: it is left where it
// is and never saved over.
TEST_F(GraveLifeTest, AnOversizedFileIsSetAsideAndOneThatCannotBeReadIsLeftAlone) {
    const std::filesystem::path file = data.path() / "Land_0_2.save";
    const std::vector<uint8_t> big(64 * 1024, 7);  // far larger than any grave record
    {
        SCOPED_TRACE("oversized");
        ASSERT_TRUE(w->System<Storage>().folder().Write("/Land_0_2.save", big));
        testing::internal::CaptureStderr();
        Restart();
        // The hit makes the grave save again, under the name the oversized file had.
        Hit(Grave("/Island/Land_0/Lone"));
        w->System<Storage>().Flush();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Land_0_2.save: 65536 bytes, above the 4096"), std::string::npos) << err;
        const auto rejected = RejectedFiles(data.path(), "Land_0_2.save");
        ASSERT_EQ(rejected.size(), 1u);
        EXPECT_EQ(FileBytes(rejected[0]), big) << "kept whole";
        ASSERT_TRUE(File("Land_0_2"));
        EXPECT_FLOAT_EQ(File("Land_0_2")->digProgress, 20) << "a fresh file from the hit on";
    }
    {
        SCOPED_TRACE("FIFO");
        // Written out and closed before the file is swapped, so that no save from this world lands
        // on the path afterwards. Restart cannot be used, as it would reopen at once.
        w->System<Storage>().Flush();
        w.reset();
        std::filesystem::remove(file);
        // The name exists but is no regular file. An ordinary blocking open for reading would wait
        // here for a writer.
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        testing::internal::CaptureStderr();
        Open();
        Hit(Grave("/Island/Land_0/Lone"));
        w->System<Storage>().Flush();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Land_0_2.save"), std::string::npos) << err;
        EXPECT_TRUE(std::filesystem::is_fifo(file)) << "left as it was, not saved over";
        // Still the single file from the oversized case above.
        EXPECT_EQ(RejectedFiles(data.path(), "Land_0_2.save").size(), 1u) << "not moved";
    }
}

}  // namespace
}  // namespace tw::test

namespace tw::test {
namespace {

TEST_F(GraveLifeTest, AProgressOutsideTheGraveOrNotANumberIsSetAsideAndTheGraveStartsAfresh) {
    // Just outside either end, far outside, and NaN. Comparisons with NaN are false, so a check
    // for below 0 or above 100 alone would let it through.
    const float values[] = {-1, 101, 3e38f, -3e38f, std::numeric_limits<float>::quiet_NaN()};
    for (float v : values) {
        SCOPED_TRACE(v);
        SaveGraveRecord r;
        r.graveState = GraveState::original;
        r.digProgress = v;
        Store("Land_0_2", r);
        testing::internal::CaptureStderr();
        Restart();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Land_0_2.save: "), std::string::npos) << err;
        EXPECT_NE(err.find("digProgress"), std::string::npos) << err;
        EXPECT_FLOAT_EQ(Grave("/Island/Land_0/Lone").currentProgress, 0);
        Hit(Grave("/Island/Land_0/Lone"));
        // File also flushes this hit's save, so the next round's Restart has nothing pending to
        // write over the stored value.
        EXPECT_FLOAT_EQ(File("Land_0_2")->digProgress, 20) << "a fresh file";
    }
    EXPECT_EQ(RejectedFiles(data.path(), "Land_0_2.save").size(), std::size(values));
}

// What one grave can owe: its pay-out, 1 to 5 coins.
TEST(GravePayoutsTest, OwedCoinsOutOfRangeRefuseTheFile) {
    struct Case {
        const char* owed;
        bool accepted;
    };
    // Both ends of 1..5 and their neighbours 0 and 6, the limits of a 32-bit integer, huge floats,
    // a fraction and a number in quotes.
    const Case cases[] = {
        {"1", true},           {"5", true},     {"0", false},
        {"6", false},          {"-1", false},   {"-2147483648", false},
        {"2147483647", false}, {"3e38", false}, {"-3e38", false},
        {"NaN", false},        {"2.5", false},  {"\"5\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.owed);
        const std::string text = std::string("{\"owed\": {\"Land_0_0\": ") + c.owed + "}}";
        auto debts = GravePayouts::Parse(
            std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        EXPECT_EQ(debts.ok(), c.accepted) << (debts ? "" : debts.error());
        // NaN is no JSON literal, so it fails while parsing and the range message does not apply;
        // only its refusal is checked.
        if (!debts && std::string_view(c.owed) != "NaN") {
            EXPECT_EQ(debts.error(), "owed.Land_0_0: expected a whole number of coins in 1..5");
        }
    }
}

TEST_F(DroppedGraveTest, AnOversizedPayoutFileIsSetAsideAndTheNextDebtIsSavedAfresh) {
    std::string huge = "{\"owed\": {\"Land_0_0\": 5}}";
    // The content is a valid debt padded with spaces, so the size alone, one byte over the limit,
    // is what refuses it.
    huge.resize(GravePayouts::kMaxBytes + 1, ' ');
    ASSERT_TRUE(w->System<Storage>().folder().Write(
        GravePayouts::kFileName, std::vector<uint8_t>(huge.begin(), huge.end())));
    testing::internal::CaptureStderr();
    Restart();
    // A grave with another key than the one in the oversized file, so the final text shows that
    // the old debt was not carried over.
    GraveController& g = Plain();
    DigOut(g);
    Drop(g.DropCoffin(1.0f));  // owes, and saves the pay-out file
    // No frame runs after the drop begins, so the coins are still owed and the file has to contain
    // the debt.
    w->System<Storage>().Flush();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("GravePayouts.json: 65537 bytes, above the 65536"), std::string::npos)
        << err;
    const auto rejected = RejectedFiles(data.path(), "GravePayouts.json");
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(FileBytes(rejected[0]).size(), huge.size()) << "kept whole";
    auto bytes = w->System<Storage>().folder().Read(GravePayouts::kFileName);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(std::string(bytes.value().begin(), bytes.value().end()),
              "{\"owed\":{\"Land_1_0\":5}}\n");
}

}  // namespace
}  // namespace tw::test
