#pragma once

#include "engine/Component.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

namespace lumi::engine {

// A particle system the renderer draws as soft round sprites facing the camera: particles are
// born at `rate` a second while `emitting` (and by Emit's bursts) in a box around the object,
// fly off along `direction` within `spread`, fall with `gravity`, drift with the scene's Wind,
// and fade from the start to the end colour and size over their lifetime. They live in world
// space, so moving the emitter leaves its particles behind. The engine's QualitySettings thin
// them out (particleDensity) unless scalesWithQuality is off. Simulated on engine time;
// the same steps give the same particles.
class ParticleEmitter : public Component {
public:
    struct Particle {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        float age = 0.0f;
        float lifetime = 1.0f;
    };

    bool emitting = true;
    float rate = 10.0f;  // particles a second
    float lifetime = 1.5f;
    float lifetimeVariation = 0.3f;  // share of the lifetime a particle may live more or less
    float speed = 0.5f;
    glm::vec3 direction{0.0f, 1.0f, 0.0f};
    float spread = 0.3f;  // 0: along the direction; 1: any way at all
    glm::vec3 gravity{0.0f};
    glm::vec3 emitCenter{0.0f};  // in the object's space
    glm::vec3 emitBox{0.0f};     // half extents around the centre
    glm::vec4 startColor{1.0f};
    glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
    float startSize = 0.05f;  // metres across
    float endSize = 0.02f;
    std::size_t maxParticles = 500;
    bool additive = true;  // light added onto the picture, else blended over it
    bool scalesWithQuality = true;
    float windInfluence = 1.0f;

    // Spawns `count` particles at once (thinned by the quality like the rest).
    void Emit(int count);
    void Clear() { particles_.clear(); }

    const std::vector<Particle>& particles() const { return particles_; }
    glm::vec4 ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

protected:
    void Update() override;

private:
    float Random();  // 0..1
    void Spawn();
    float Density() const;

    std::vector<Particle> particles_;
    double owed_ = 0.0;  // fractions of a particle the rate has not spawned yet
    std::uint32_t seed_ = 0x9e3779b9u;
};

}  // namespace lumi::engine
