#include "engine/Wind.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace lumi::engine {

glm::vec3 Wind::At(const glm::vec3& position, double time) const {
    const glm::vec3 along = transform().forward();
    const float t = static_cast<float>(std::fmod(time, 10000.0));
    // Gusts as a few slow waves drifting through the room: smooth, and different from place to place.
    const float gust = 0.5f + 0.3f * std::sin(1.3f * t + 0.7f * position.x) + 0.2f * std::sin(2.9f * t + 1.1f * position.z);
    const glm::vec3 side(-along.z, 0.0f, along.x);
    return along * (windMain + windTurbulence * gust) + side * (windTurbulence * 0.4f * std::sin(1.7f * t + position.y));
}

const Wind* Wind::Find() {
    for (const Wind* wind : Engine::Current().FindObjectsOfType<Wind>())
        if (wind->isActiveAndEnabled()) return wind;
    return nullptr;
}

}  // namespace lumi::engine
