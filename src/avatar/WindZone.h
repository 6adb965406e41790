#pragma once

#include "engine/Wind.h"

#include <string>
#include <vector>

namespace lumi {

// The house's wind source: a main strength and a turbulence that the cloth, the leaves and the
// aura's particles follow. At start it marks the meshes of the objects whose names begin with
// one of `swayingNames` (and of everything below them) to bend with it.
class WindZone : public engine::Wind {
public:
    std::vector<std::string> swayingNames = {"Plant", "Curtain"};
    float sway = 0.06f;  // MeshRenderer::windSway given to them

protected:
    void Start() override;
};

}  // namespace lumi
