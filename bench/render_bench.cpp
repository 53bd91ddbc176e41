// Drawing cost of a full island: 400 tiles and 2,000 props. Reports the draw calls and
// triangles one frame asks of the GPU, and the CPU time to gather that frame's draw lists
// (walking the scene, batching by model and colour, instance matrices).
#include <benchmark/benchmark.h>

#include <array>

#include "platform/core/World.h"
#include "platform/gfx/DrawList.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/gfx/Palette.h"
#include "platform/gfx/SkinnedMeshRenderer.h"

namespace {

struct Island {
    tw::World world;
    tw::ViewPose view;

    Island() {
        view.position = tw::Vec3(0, 30, -30);
        view.rotation = tw::Euler(45, 0, 0);
        // 20 x 20 tiles of 10 units, in two greens like the game's checkered ground.
        auto& ground = world.CreateObject("Ground");
        for (int x = 0; x < 20; ++x)
            for (int z = 0; z < 20; ++z) {
                auto& t = world.CreateObject("Tile", &ground);
                t.SetLocalPosition(tw::Vec3(x * 10 - 95, 0, z * 10 - 95));
                t.SetLocalScale(tw::Vec3(10, 1, 10));
                auto& r = t.AddComponent<tw::MeshRenderer>();
                r.model = tw::ModelName("tile");
                r.color = (x + z) % 2 ? tw::palette::kGrass : tw::palette::kGrass * 0.92f;
                r.castShadows = false;
            }
        // Props of the kinds the game places, five per tile, each in its material's colour.
        struct Kind {
            const char* model;
            tw::Color color;
        };
        const std::array<Kind, 10> kinds = {{{"tree", {0.25f, 0.56f, 0.23f, 1}},
                                             {"rock", tw::palette::kStone},
                                             {"marble", tw::palette::kMarble},
                                             {"plank", tw::palette::kWood},
                                             {"coffin", tw::palette::kCoffin},
                                             {"tombstone", tw::palette::kTombstone},
                                             {"coin", tw::palette::kCoin},
                                             {"fence", tw::palette::kWood},
                                             {"brick", tw::palette::kStone},
                                             {"grave", tw::palette::kSoil}}};
        auto& props = world.CreateObject("Props");
        uint32_t seed = 12345;
        for (int i = 0; i < 2000; ++i) {
            auto& p = world.CreateObject("Prop", &props);
            // Spread over the island by a small linear congruential sequence.
            seed = seed * 1664525u + 1013904223u;
            const float x = static_cast<float>(seed >> 8 & 0xffff) / 65535.0f * 196 - 98;
            seed = seed * 1664525u + 1013904223u;
            const float z = static_cast<float>(seed >> 8 & 0xffff) / 65535.0f * 196 - 98;
            p.SetLocalPosition(tw::Vec3(x, 0, z));
            p.SetEulerAngles(tw::Vec3(0, (i * 29) % 360, 0));
            const Kind& k = kinds[static_cast<size_t>(i) % kinds.size()];
            if (std::string_view(k.model) == "grave") {
                auto& g = p.AddComponent<tw::SkinnedMeshRenderer>();
                g.color = k.color;
                g.SetBlendShapeWeight(0, static_cast<float>(i % 101));
            } else {
                auto& r = p.AddComponent<tw::MeshRenderer>();
                r.model = tw::ModelName(k.model);
                r.color = k.color;
            }
        }
    }
};

void BM_BuildDrawList(benchmark::State& state) {
    Island island;
    tw::DrawList list;
    for (auto _ : state) {
        list.Build(island.world, island.view);
        benchmark::DoNotOptimize(list.batches().data());
    }
    state.counters["draw_calls"] = static_cast<double>(list.drawCallCount());
    state.counters["triangles"] = static_cast<double>(list.triangleCount());
    state.counters["instances"] = static_cast<double>(list.instanceCount());
}
BENCHMARK(BM_BuildDrawList)->Unit(benchmark::kMicrosecond);

// The same island seen through a phone-shaped screen: what lies outside the view is left
// out before batching.
void BM_BuildDrawListInView(benchmark::State& state) {
    Island island;
    tw::DrawList list;
    for (auto _ : state) {
        list.Build(island.world, island.view, 9.0f / 16.0f);
        benchmark::DoNotOptimize(list.batches().data());
    }
    state.counters["draw_calls"] = static_cast<double>(list.drawCallCount());
    state.counters["triangles"] = static_cast<double>(list.triangleCount());
    state.counters["instances"] = static_cast<double>(list.instanceCount());
    state.counters["culled"] = static_cast<double>(list.culledCount());
}
BENCHMARK(BM_BuildDrawListInView)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
