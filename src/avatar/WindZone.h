#pragma once

#include "engine/Component.h"

namespace lumi {

// The house's wind source: a main strength and a turbulence that the cloth and leaves follow.
class WindZone : public engine::Component {
public:
    float windMain = 0.1f;
    float windTurbulence = 0.1f;
};

}  // namespace lumi
