// The shipped island as the autoplayer plays it, headless: the cost of one frame (logic and
// physics, no drawing) over a whole playthrough from a fresh data folder, as its median and
// 99th percentile; the start-up from the boot scene's switch to the first playable frame;
// and what the screenshot of the open island asks of the GPU (draw calls, triangles, and the
// distinct model and colour pairs in view that bound the draw calls).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/autoplay/AutoPlayer.h"
#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "platform/camera/Camera.h"
#include "platform/core/World.h"
#include "platform/gfx/DrawList.h"
#include "platform/gfx/View.h"
#include "platform/storage/Storage.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr float kFrame = 1.0f / 60.0f;

// A data folder of its own, empty at the start and gone at the end.
struct Scratch {
    fs::path path;
    Scratch() {
        char pattern[] = "/tmp/tw-island-bench-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

tw::WorldSettings Settings(const fs::path& data) {
    tw::WorldSettings s;
    s.assetRoot = TW_SOURCE_ASSET_DIR;
    s.dataRoot = data;
    return s;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    return v[i];
}

tw::ViewPose MainView(tw::World& world) {
    tw::ViewPose v;
    if (tw::Camera* cam = tw::Camera::Main(world)) {
        v.position = cam->transform().position();
        v.rotation = cam->transform().rotation();
        v.fieldOfView = cam->fieldOfView;
        v.nearClip = cam->nearClipPlane;
        v.farClip = cam->farClipPlane;
    }
    return v;
}

// One whole playthrough per iteration; every frame is timed on its own, with and without
// the bot's own time in it (its choosing, steering and keeping its index of the scene up to
// date, counted wherever in the frame it falls: the game a player plays is the rest). The
// bot's time in each frame is also reported on its own, to show what a planning frame costs.
void BM_IslandAutoplayFrame(benchmark::State& state) {
    std::vector<double> frames;
    std::vector<double> gameFrames;
    std::vector<double> botFrames;
    double botSeconds = 0;
    double allSeconds = 0;
    double finished = 0;
    tw::DrawList list;
    size_t pairs = 0;
    for (auto _ : state) {
        Scratch data;
        tw::World world(Settings(data.path));
        auto& bot = world.System<tw::AutoPlayer>();
        bot.print = [](const std::string&) {};
        if (!world.LoadSceneNow(tw::GameDataController::kBootScene)) {
            state.SkipWithError("the boot scene does not load");
            return;
        }
        frames.clear();
        gameFrames.clear();
        botFrames.clear();
        botSeconds = allSeconds = 0;
        while (bot.state() == tw::AutoPlayer::State::Playing) {
            const auto t0 = Clock::now();
            world.Frame(kFrame);
            const auto t1 = Clock::now();
            // The boot scene's two seconds are not the island.
            if (world.activeSceneName() != tw::GameDataController::kBootScene) {
                const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
                const double botMs = bot.lastFrameSeconds() * 1000;
                frames.push_back(ms);
                gameFrames.push_back(std::max(0.0, ms - botMs));
                botFrames.push_back(botMs);
                botSeconds += bot.lastFrameSeconds();
                allSeconds += ms / 1000;
            }
        }
        if (bot.state() != tw::AutoPlayer::State::Finished) {
            state.SkipWithError(bot.failure().c_str());
            return;
        }
        finished = bot.finishTime();
        // The open island through the player's camera on a phone screen.
        list.Build(world, MainView(world), 1080.0f / 1920.0f);
        std::set<std::pair<int, uint32_t>> seen;
        for (const tw::DrawBatch& b : list.batches()) {
            const auto c = b.color;
            const uint32_t rgba =
                static_cast<uint32_t>(c.r * 255) << 24 | static_cast<uint32_t>(c.g * 255) << 16 |
                static_cast<uint32_t>(c.b * 255) << 8 | static_cast<uint32_t>(c.a * 255);
            seen.insert({b.model, rgba});
        }
        pairs = seen.size();
        world.System<tw::Storage>().Flush();
    }
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["median_ms"] = Percentile(frames, 0.5);
    state.counters["p99_ms"] = Percentile(frames, 0.99);
    state.counters["max_ms"] = Percentile(frames, 1.0);
    state.counters["game_median_ms"] = Percentile(gameFrames, 0.5);
    state.counters["game_p99_ms"] = Percentile(gameFrames, 0.99);
    state.counters["bot_p99_ms"] = Percentile(botFrames, 0.99);
    state.counters["bot_max_ms"] = Percentile(botFrames, 1.0);
    state.counters["bot_share_pct"] = allSeconds > 0 ? 100 * botSeconds / allSeconds : 0;
    state.counters["finish_s"] = finished;
    state.counters["draw_calls"] = static_cast<double>(list.drawCallCount());
    state.counters["triangles"] = static_cast<double>(list.triangleCount());
    state.counters["model_colour_pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_IslandAutoplayFrame)->Iterations(1)->Unit(benchmark::kSecond);

// From the boot scene asking for the island to the first frame in which the worker can be
// steered (the play gate open), on a fresh data folder each time.
void BM_IslandStartUp(benchmark::State& state) {
    int framesToPlay = 0;
    uint64_t waits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Scratch data;
        {
            tw::World world(Settings(data.path));
            if (!world.LoadSceneNow(tw::GameDataController::kBootScene)) {
                state.SkipWithError("the boot scene does not load");
                return;
            }
            world.Frame(kFrame);
            state.ResumeTiming();
            world.LoadScene(tw::GameDataController::kGameScene);
            int guard = 0;
            do {
                world.Frame(kFrame);
            } while ((!tw::LevelController::instance || !tw::LevelController::instance->playing) &&
                     ++guard < 600);
            state.PauseTiming();
            framesToPlay = guard + 1;
            waits = world.System<tw::Storage>().frameWaits();
            if (guard >= 600) {
                state.SkipWithError("the island never opened its play gate");
                return;
            }
            world.System<tw::Storage>().Flush();
        }
        state.ResumeTiming();
    }
    state.counters["frames"] = framesToPlay;
    state.counters["disk_waits"] = static_cast<double>(waits);
}
BENCHMARK(BM_IslandStartUp)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
