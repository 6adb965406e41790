#pragma once

#include "engine/Component.h"

#include <glm/vec3.hpp>

namespace lumi::engine {

// A wind over the scene: a steady push of `windMain` along the object's forward axis and a
// gusting `windTurbulence` on top. Particles drift with it and meshes marked to sway
// (MeshRenderer::windSway) bend with it.
class Wind : public Component {
public:
    float windMain = 0.1f;
    float windTurbulence = 0.1f;

    // The push at a point at a time, in metres per second.
    glm::vec3 At(const glm::vec3& position, double time) const;
    // The first enabled wind of the loaded scenes, or none.
    static const Wind* Find();
};

}  // namespace lumi::engine
