#pragma once

#include <glm/vec3.hpp>

#include <string>

namespace lumi {

// A tap in the house whose ray hit a scene object other than the floor first (the doll, a
// ladybug, the cat, a view's marker): the object's own behaviour answers it.
struct ObjectTapped {
    std::string name;
    std::string tag;
    glm::vec3 point{0.0f};
};

}  // namespace lumi
