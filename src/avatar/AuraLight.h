#pragma once

#include "engine/PointLight.h"

namespace lumi {

// The light that an aura effect keeps among its child objects; the mood sets its colour, and it
// lights the room around her in it.
class AuraLight : public engine::PointLight {
public:
    AuraLight() {
        range = 3.5f;
        intensity = 0.5f;
    }
};

}  // namespace lumi
