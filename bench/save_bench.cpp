// Cost of saving the game record, which the game rewrites after every ledger change: encoding
// and decoding a typical record (nine ledger entries, five guidance ids), and a whole durable
// save through the data folder (temporary file, flush, rename, folder flush).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "game/state/SaveFormat.h"
#include "platform/storage/DataFolder.h"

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
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path root = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
                                       ("tw-save-bench-" + std::to_string(::getpid()));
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

}  // namespace

BENCHMARK_MAIN();
