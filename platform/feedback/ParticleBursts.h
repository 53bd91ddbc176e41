// Short bursts of particles thrown out from a point (coin sparkles, unlock puffs). The
// system simulates their positions each frame in the Update hook, in game time, and drops a
// burst when its lifetime is over; the renderer draws whatever is live.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/World.h"

namespace tw {

struct BurstSettings {
    int count = 12;
    Color color{1, 1, 1, 1};
    /// Initial speed of every particle in units per second, in a random direction.
    float speed = 3;
    /// Seconds until the burst disappears.
    float lifetime = 0.6f;
    /// Drawn size of a particle in units.
    float size = 0.15f;
    /// Downward acceleration in units per second squared (0: none).
    float gravity = 0;
};

struct Particle {
    Vec3 position{0};
    /// Units per second.
    Vec3 velocity{0};
};

struct ParticleBurst {
    uint64_t id = 0;
    BurstSettings settings;
    Vec3 origin{0};
    /// Seconds since it was emitted.
    float age = 0;
    std::vector<Particle> particles;

    /// Opacity for drawing: 1 when emitted, falling linearly to 0 at the end of its life.
    float fade() const { return settings.lifetime > 0 ? 1 - age / settings.lifetime : 0; }
};

class ParticleBursts : public WorldSystem {
public:
    explicit ParticleBursts(World& world) : world_(world) {}

    /// Emits a burst at `origin`; directions come from the world's seeded generator, so
    /// headless runs repeat. Returns its id, never 0.
    uint64_t Emit(const BurstSettings& settings, Vec3 origin);
    /// Removes a burst before its time; unknown ids are ignored.
    void Stop(uint64_t id);
    bool IsAlive(uint64_t id) const;
    /// Live bursts, oldest first. Valid until the next Emit, Stop or frame.
    const std::vector<ParticleBurst>& live() const { return bursts_; }

    void Update(float dt) override;

private:
    World& world_;
    std::vector<ParticleBurst> bursts_;
    uint64_t nextId_ = 1;
};

}  // namespace tw
