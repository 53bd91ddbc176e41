// Cost of the physics layer on an island-sized scene: 500 static box colliders (a 25 x 20
// grid of ground tiles), 20 trigger volumes standing on them, and 5 bodies: a kinematic
// worker capsule walking a circle through the triggers and four dynamic crates resting on
// the ground, two of them inside triggers. Measured: one physics step on its own (sync,
// simulation, write-back, notices), and one whole headless frame of 1/60 s (five frames in
// six run a step).
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace {

// Counts the trigger notices, so that delivering them is part of the cost.
class Counter : public tw::Component {
public:
    void OnTriggerEnter(tw::Collider&) override { ++count; }
    void OnTriggerStay(tw::Collider&) override { ++count; }
    void OnTriggerExit(tw::Collider&) override { ++count; }
    int64_t count = 0;
};

// Walks the worker round a circle of radius 12 about the island's centre, once every 8 s.
class Walker : public tw::Component {
public:
    void FixedUpdate() override {
        angle += 2 * 3.14159265f / 400;
        body->MovePosition({25 + 12 * std::cos(angle), 1.5f, 20 + 12 * std::sin(angle)});
    }
    tw::Rigidbody* body = nullptr;
    float angle = 0;
};

struct Island {
    tw::World world;
    tw::Physics& physics = world.System<tw::Physics>();
    Walker* walker = nullptr;
    Counter* counter = nullptr;

    Island() {
        for (int x = 0; x < 25; ++x)
            for (int z = 0; z < 20; ++z) {
                auto& tile = world.CreateObject("Tile");
                tile.SetLocalPosition({x * 2.0f + 1, -0.5f, z * 2.0f + 1});
                tile.AddComponent<tw::BoxCollider>().SetSize({2, 1, 2});
            }
        counter = &world.CreateObject("Counters").AddComponent<Counter>();
        for (int i = 0; i < 20; ++i) {
            const float a = i * 2 * 3.14159265f / 20;
            auto& zone = world.CreateObject("Zone");
            zone.SetLocalPosition({25 + 12 * std::cos(a), 1, 20 + 12 * std::sin(a)});
            auto& box = zone.AddComponent<tw::BoxCollider>();
            box.SetSize({2, 2, 2});
            box.SetIsTrigger(true);
            zone.AddComponent<Counter>();
        }
        auto& worker = world.CreateObject("Worker");
        worker.SetLocalPosition({37, 1.5f, 20});
        auto& capsule = worker.AddComponent<tw::CapsuleCollider>();
        capsule.SetRadius(0.4f);
        capsule.SetHeight(2);
        auto& rb = worker.AddComponent<tw::Rigidbody>();
        rb.isKinematic = true;
        walker = &worker.AddComponent<Walker>();
        walker->body = &rb;
        // Two crates inside the triggers at angles 0 and 1/20 of a turn, two in the open.
        const tw::Vec3 crates[] = {
            {37, 0.5f, 20},
            {25 + 12 * std::cos(0.314159f), 0.5f, 20 + 12 * std::sin(0.314159f)},
            {10, 0.5f, 10},
            {40, 0.5f, 35}};
        for (const tw::Vec3& p : crates) {
            auto& crate = world.CreateObject("Crate");
            crate.SetLocalPosition(p);
            crate.AddComponent<tw::BoxCollider>();
            crate.AddComponent<tw::Rigidbody>();
        }
        // Settle the crates and let the worker start walking.
        for (int i = 0; i < 120; ++i)
            world.Frame(1.0f / 60.0f);
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Island island;
    for (auto _ : state) {
        island.walker->FixedUpdate();
        island.physics.PhysicsStep(0.02f);
    }
    state.counters["colliders"] = double(island.physics.colliderCount());
}
BENCHMARK(BM_PhysicsStep)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_HeadlessFrame(benchmark::State& state) {
    Island island;
    const uint64_t steps0 = island.world.fixedStepCount();
    for (auto _ : state)
        island.world.Frame(1.0f / 60.0f);
    state.counters["steps/frame"] =
        double(island.world.fixedStepCount() - steps0) / double(state.iterations());
}
BENCHMARK(BM_HeadlessFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
