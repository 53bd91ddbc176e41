// Cost of saving the game record, which the game rewrites after every ledger change: encoding
// and decoding a typical record (nine ledger entries, five guidance ids); what a save costs
// the frame that asks for it (encode and hand-off to the writer thread), alone and as a
// paying frame's two saves; the writer's commits a second; a start on a finished folder; and,
// for comparison, the old synchronous durable save (temporary file, flush, rename, folder
// flush) on the frame thread.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "game/state/SaveFormat.h"
#include "platform/core/World.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/Journal.h"
#include "platform/storage/SaveWriter.h"
#include "platform/storage/Storage.h"

namespace {

tw::Models::GameData TypicalRecord() {
    tw::Models::GameData g;
    g.TotalLevel = 14;
    g.walkTutorial = true;
    g.firstSpawn = false;
    g.AxeUnlocked = true;
    g.ShovelUnlocked = true;
    for (int32_t kind = 0; kind < tw::MaterialTypeCount; ++kind) {
        g.SetMaterial(static_cast<tw::MaterialType>(kind), 10 * kind);
    }
    g.AddMaterial(tw::MaterialType::Coin, 1234);
    g.completedGuidances.emplace();
    for (int i = 0; i < 5; ++i) {
        g.completedGuidances->Add("guidance-" + std::to_string(1000 + i));
    }
    return g;
}

std::filesystem::path ScratchFolder(const char* what) {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
           (std::string("tw-") + what + "-" + std::to_string(::getpid()));
}

void BM_EncodeGameData(benchmark::State& state) {
    const tw::Models::GameData record = TypicalRecord();
    for (auto _ : state) {
        std::vector<uint8_t> bytes = tw::EncodeGameData(record);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<int64_t>(tw::EncodeGameData(record).size()));
}
BENCHMARK(BM_EncodeGameData)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_DecodeGameData(benchmark::State& state) {
    const std::vector<uint8_t> bytes = tw::EncodeGameData(TypicalRecord());
    for (auto _ : state) {
        auto record = tw::DecodeGameData(bytes);
        benchmark::DoNotOptimize(record);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeGameData)->Repetitions(9)->ReportAggregatesOnly(true);

// Encode plus the atomic, flushed replacement of "/GameData.save". Dominated by the two
// flushes, so it depends on the file system under $TMPDIR (or /tmp).
void BM_DurableSave(benchmark::State& state) {
    const std::filesystem::path root = ScratchFolder("save-bench");
    const tw::Models::GameData record = TypicalRecord();
    {
        const tw::DataFolder folder(root);
        for (auto _ : state) {
            const tw::Status saved = folder.Write("/GameData.save", tw::EncodeGameData(record));
            if (!saved) {
                state.SkipWithError(saved.error().c_str());
                break;
            }
        }
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_DurableSave)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

// One frame that saves the game record once, through the game's own path: encode, Save, and
// the frame's end handing the bytes to the writer, while the writer thread keeps writing
// behind it. Wall time on the frame thread (target: 20 us).
void BM_SaveRequest(benchmark::State& state) {
    const std::filesystem::path root = ScratchFolder("save-request");
    tw::Models::GameData record = TypicalRecord();
    {
        tw::WorldSettings settings;
        settings.dataRoot = root;
        tw::World world(settings);
        tw::Storage& storage = world.System<tw::Storage>();
        for (auto _ : state) {
            record.AddMaterial(tw::MaterialType::Coin, 1);
            (void)storage.Save("/GameData.save", tw::EncodeGameData(record));
            storage.EndFrame();
        }
        state.counters["written"] = static_cast<double>(storage.written());
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_SaveRequest)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

// A paying frame: the unlockable's record, then the game record, handed over together.
void BM_FrameWithTwoSaves(benchmark::State& state) {
    const std::filesystem::path root = ScratchFolder("two-saves");
    tw::Models::GameData record = TypicalRecord();
    tw::SavedGameRecord unlockable{false, std::vector<int32_t>{0, 0, 0}};
    {
        tw::WorldSettings settings;
        settings.dataRoot = root;
        tw::World world(settings);
        tw::Storage& storage = world.System<tw::Storage>();
        for (auto _ : state) {
            ++(*unlockable.PaidMaterials)[0];
            record.AddMaterial(tw::MaterialType::Coin, -1);
            (void)storage.Save("/Land_12.save", tw::EncodeSavedGame(unlockable));
            (void)storage.Save("/GameData.save", tw::EncodeGameData(record));
            storage.EndFrame();
        }
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_FrameWithTwoSaves)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

// Commits per second the writer manages: a frame of `files` changed files handed over, then
// a flush waits for its commit (journal record, its flush, each file renamed in place, the
// folder's flush, the journal emptied).
void BM_WriterCommits(benchmark::State& state) {
    const std::filesystem::path root = ScratchFolder("writer");
    tw::Models::GameData record = TypicalRecord();
    const int files = static_cast<int>(state.range(0));
    {
        tw::DataFolder folder(root);
        tw::Journal journal(root);
        tw::SaveWriter writer(
            [&journal](std::span<const tw::FileSave> f) { return journal.Commit(f); });
        for (auto _ : state) {
            record.AddMaterial(tw::MaterialType::Coin, 1);
            const std::vector<uint8_t> bytes = tw::EncodeGameData(record);
            for (int i = 0; i < files; ++i)
                writer.Request("/Land_" + std::to_string(i) + ".save", bytes);
            writer.Flush();
        }
        if (writer.failures() != 0)
            state.SkipWithError("a commit failed");
        state.counters["commits_per_s"] =
            benchmark::Counter(static_cast<double>(writer.commits()), benchmark::Counter::kIsRate);
    }
    state.SetItemsProcessed(state.iterations() * files);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_WriterCommits)
    ->Arg(2)
    ->Arg(32)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// A start on a finished folder: 42 save files, each saved again with the bytes it holds (as
// every unlockable saves itself at start-up), committed. Nothing is written or renamed.
void BM_StartOnFinishedFolder(benchmark::State& state) {
    const std::filesystem::path root = ScratchFolder("finished");
    const std::vector<uint8_t> bytes = tw::EncodeGameData(TypicalRecord());
    constexpr int kFiles = 42;
    {
        const tw::DataFolder folder(root);
        for (int i = 0; i < kFiles; ++i)
            (void)folder.Write("/Land_" + std::to_string(i) + ".save", bytes);
    }
    uint64_t written = 0;
    for (auto _ : state) {
        tw::WorldSettings settings;
        settings.dataRoot = root;
        tw::World world(settings);
        tw::Storage& storage = world.System<tw::Storage>();
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "/Land_" + std::to_string(i) + ".save";
            tw::SaveFile loaded = storage.Load(name);
            (void)storage.Save(name, std::move(loaded.bytes));
        }
        storage.Flush();
        written += storage.written();
    }
    state.counters["files_written"] = static_cast<double>(written);
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_StartOnFinishedFolder)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
