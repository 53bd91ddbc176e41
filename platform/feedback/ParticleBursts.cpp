/*
 * Emits bursts as sets of particles with random directions and one shared speed, then moves and
 * ages them each update until their lifetime or an explicit stop removes them.
 */
#include "platform/feedback/ParticleBursts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tw {

uint64_t ParticleBursts::Emit(const BurstSettings& settings, Vec3 origin) {
    ParticleBurst b;
    b.id = nextId_++;
    b.settings = settings;
    b.origin = origin;
    Random& rng = world_.random();
    // A negative count becomes zero; such a burst draws nothing but still gets an id and lives its
    // lifetime.
    b.particles.resize(static_cast<size_t>(std::max(0, settings.count)));
    for (Particle& p : b.particles) {
        // Uniform over the sphere: z uniform in -1..1, angle uniform around it.
        const float z = rng.Range(-1.0f, 1.0f);
        const float phi = rng.Range(0.0f, 2 * std::numbers::pi_v<float>);
        // Radius of the unit sphere's slice at height z, giving a direction of length 1: z = 0.6
        // gives r = 0.8. The max keeps rounding from handing sqrt a negative.
        const float r = std::sqrt(std::max(0.0f, 1 - z * z));
        p.position = origin;
        p.velocity = Vec3(r * std::cos(phi), r * std::sin(phi), z) * settings.speed;
    }
    bursts_.push_back(std::move(b));
    return bursts_.back().id;
}

void ParticleBursts::Stop(uint64_t id) {
    std::erase_if(bursts_, [&](const ParticleBurst& b) { return b.id == id; });
}

bool ParticleBursts::IsAlive(uint64_t id) const {
    return std::any_of(bursts_.begin(), bursts_.end(),
                       [&](const ParticleBurst& b) { return b.id == id; });
}

void ParticleBursts::Update(float dt) {
    for (ParticleBurst& b : bursts_) {
        b.age += dt;
        for (Particle& p : b.particles) {
            // Velocity changes before position, so gravity acts within the same step: from rest,
            // gravity 10 and dt 0.1 move a particle down by 0.1.
            p.velocity.y -= b.settings.gravity * dt;
            p.position += p.velocity * dt;
        }
    }
    // A burst lives for `lifetime`, within the rounding of summed frame times.
    std::erase_if(bursts_,
                  [](const ParticleBurst& b) { return b.age >= b.settings.lifetime - 1e-5f; });
}

}  // namespace tw
