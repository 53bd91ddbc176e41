// Cost of the tween pass: every frame walks all live tweens, and the HUD rewinds and punches
// its icons for every coin, which leaves the rewound tweens alive and paused.
#include <benchmark/benchmark.h>

#include "platform/core/World.h"
#include "platform/tween/TweenFactory.h"

namespace {

// One normal-clock pass over n playing moves that never finish.
void BM_TweenPass(benchmark::State& state) {
    tw::World world;
    auto& tweens = world.System<tw::Tweens>();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i)
        tw::tween::Move(world.CreateObject("Item"), {1, 2, 3}, 1e9f);
    for (auto _ : state)
        tweens.Update(1 / 60.0f);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TweenPass)->Arg(64)->Arg(512)->Arg(4096);

// Short punches started and finished one after the other: slot reuse and driver churn.
void BM_PunchChurn(benchmark::State& state) {
    tw::World world;
    auto& tweens = world.System<tw::Tweens>();
    auto& icon = world.CreateObject("Icon");
    for (auto _ : state) {
        tw::tween::PunchScale(icon, tw::Vec3(0.3f), 0.0f);
        tweens.Update(1 / 60.0f);
    }
}
BENCHMARK(BM_PunchChurn);

// The HUD's refresh (rewind the icon's tweens, punch again) with `n` paused tweens already
// left behind by earlier refreshes.
void BM_HudRefreshWithPausedTweens(benchmark::State& state) {
    tw::World world;
    auto& tweens = world.System<tw::Tweens>();
    auto& icon = world.CreateObject("Icon");
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i)
        tw::tween::PunchScale(icon, tw::Vec3(0.3f), 0.3f).Rewind();
    for (auto _ : state) {
        state.PauseTiming();
        tw::tween::KillAll(icon);
        for (int i = 0; i < n; ++i)
            tw::tween::PunchScale(icon, tw::Vec3(0.3f), 0.3f).Rewind();
        state.ResumeTiming();
        tw::tween::RewindAll(icon);
        tw::tween::PunchScale(icon, tw::Vec3(0.3f), 0.3f);
        tweens.Update(1 / 60.0f);
    }
}
BENCHMARK(BM_HudRefreshWithPausedTweens)->Arg(0)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
