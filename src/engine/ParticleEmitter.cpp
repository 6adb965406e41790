/*
 * Simulates particles on the CPU, in world space. Each Update ages and moves the live ones,
 * removes the expired, then spawns new ones from the fractional count in owed_. Emit adds a burst
 * at once, and both routes go through Spawn, which enforces maxParticles. Colour and size are not
 * stored but blended from each particle's age when asked for.
 */
#include "engine/ParticleEmitter.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/QualitySettings.h"
#include "engine/Wind.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace lumi::engine {

namespace {
float Fraction(const ParticleEmitter::Particle& p) {
    return p.lifetime > 0.0f ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
}
bool Usable(float value) { return std::isfinite(value) && value >= 0.0f; }
}  // namespace

float ParticleEmitter::Random() {
    // xorshift32: small, and each emitter its own sequence.
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    // The low 24 bits over 2^24 fit a float exactly, giving [0, 1). The seed must not be zero,
    // since xorshift would then stay at zero.
    return static_cast<float>(seed_ & 0xffffffu) / static_cast<float>(0x1000000);
}

float ParticleEmitter::Density() const {
    if (!scalesWithQuality || !Engine::HasCurrent()) return 1.0f;
    const float density = Engine::Current().RunState<QualitySettings>().particleDensity;
    return std::isfinite(density) ? std::clamp(density, 0.0f, 1.0f) : 1.0f;
}

glm::vec4 ParticleEmitter::ColorOf(const Particle& p) const { return glm::mix(startColor, endColor, Fraction(p)); }

float ParticleEmitter::SizeOf(const Particle& p) const { return glm::mix(startSize, endSize, Fraction(p)); }

void ParticleEmitter::Spawn() {
    if (particles_.size() >= maxParticles) return;
    Particle p;
    const glm::vec3 local = emitCenter + glm::vec3((Random() * 2.0f - 1.0f) * emitBox.x, (Random() * 2.0f - 1.0f) * emitBox.y,
                          (Random() * 2.0f - 1.0f) * emitBox.z);
    // Placed in world space once, so live particles do not follow a moving emitter.
    p.position = glm::vec3(transform().LocalToWorld() * glm::vec4(local, 1.0f));
    const float along = glm::length(direction);
    const glm::vec3 axis = along > 1e-6f ? direction / along : glm::vec3(0.0f, 1.0f, 0.0f);
    // A direction within the cone of `spread` around the axis (spread 1: the whole sphere).
    const float cosine = 1.0f - std::clamp(spread, 0.0f, 1.0f) * 2.0f * Random();
    const float sine = std::sqrt(std::max(0.0f, 1.0f - cosine * cosine));
    const float turn = 6.2831853f * Random();
    // The helper must not be parallel to the axis, or the cross product would vanish and normalize
    // would divide by zero.
    const glm::vec3 helper = std::abs(axis.y) < 0.9f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 u = glm::normalize(glm::cross(axis, helper)), v = glm::cross(axis, u);
    const glm::vec3 way = axis * cosine + (u * std::cos(turn) + v * std::sin(turn)) * sine;
    // Only rotation is applied, so the object's scale does not alter the speed.
    p.velocity = glm::mat3_cast(transform().rotation()) * way * (Usable(speed) ? speed : 0.0f);
    const float vary = std::clamp(lifetimeVariation, 0.0f, 1.0f) * (Random() * 2.0f - 1.0f);
    p.lifetime = std::max(0.01f, (Usable(lifetime) ? lifetime : 0.0f) * (1.0f + vary));
    particles_.push_back(p);
}

void ParticleEmitter::Emit(int count) {
    const float thinned = static_cast<float>(std::max(0, count)) * Density();
    // A count of 3 at density 0.5 gives 1.5, so one or two particles with even odds.
    const int spawned = static_cast<int>(std::floor(thinned + Random()));  // the fraction by chance
    for (int i = 0; i < spawned; ++i) Spawn();
}

void ParticleEmitter::Update() {
    const float dt = Engine::Current().Time().deltaTime;
    if (!(dt > 0.0f)) return;
    const double time = Engine::Current().Time().time;
    const Wind* wind = windInfluence != 0.0f ? Wind::Find() : nullptr;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity += gravity * dt;
        glm::vec3 drift(0.0f);
        if (wind) drift = wind->At(p.position, time) * windInfluence;
        // Wind shifts the position without entering the velocity, so it does not build up from
        // frame to frame.
        p.position += (p.velocity + drift) * dt;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
    // Tested after the ageing above, so live particles still run out once emission stops.
    if (!emitting || !Usable(rate)) return;
    owed_ += static_cast<double>(rate) * Density() * dt;
    // A long frame spawns no more than the emitter can hold.
    owed_ = std::min(owed_, static_cast<double>(maxParticles));
    // At rate 8, density 0.5 and dt 0.125, 0.5 is owed per frame, so one spawns every second
    // frame. The debt falls even when Spawn finds the emitter full, so no backlog bursts out
    // later.
    for (; owed_ >= 1.0; owed_ -= 1.0) Spawn();
}

}  // namespace lumi::engine
