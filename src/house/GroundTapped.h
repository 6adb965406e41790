#pragma once

#include <glm/vec3.hpp>

namespace lumi {

// A tap in the house that reached the floor (not a drag, not a UI control): Lumi walks there and
// every running house event stops.
struct GroundTapped {
    glm::vec3 point{0.0f};
};

}  // namespace lumi
