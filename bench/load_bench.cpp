// Cost of reading level data: the bounded JSON reader against the library's plain parser on
// the game scene's text (what the limits, the overflow scan and the duplicate-key check
// add), and a whole load of the game scene, templates and definitions included.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/core/World.h"
#include "platform/scene/JsonReader.h"
#include "platform/storage/DataFolder.h"

namespace {

const std::filesystem::path kAssets = TW_SOURCE_ASSET_DIR;
constexpr const char* kScene = "Scenes/Concept/Concept6";

std::string SceneText() {
    auto bytes = tw::ReadWholeFile(kAssets / "scenes" / (std::string(kScene) + ".json"));
    if (!bytes)
        return {};
    return std::string(bytes->begin(), bytes->end());
}

void BM_ParseSceneBounded(benchmark::State& state) {
    const std::string text = SceneText();
    for (auto _ : state) {
        auto j = tw::ParseJson(text, "Concept6.json");
        if (!j)
            state.SkipWithError(j.error().c_str());
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseSceneBounded);

void BM_ParseScenePlainLibrary(benchmark::State& state) {
    const std::string text = SceneText();
    for (auto _ : state) {
        auto j = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseScenePlainLibrary);

void BM_LoadGameScene(benchmark::State& state) {
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "tw-load-bench";
    for (auto _ : state) {
        state.PauseTiming();
        tw::WorldSettings settings;
        settings.assetRoot = kAssets;
        settings.dataRoot = data;
        auto world = std::make_unique<tw::World>(settings);
        state.ResumeTiming();
        if (tw::Status s = world->LoadSceneNow(kScene); !s)
            state.SkipWithError(s.error().c_str());
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
}
BENCHMARK(BM_LoadGameScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
