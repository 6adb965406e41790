#pragma once

#include "engine/Component.h"

#include <glm/vec3.hpp>

#include <vector>

namespace lumi {

// Moves its object round a closed path of points at a steady speed, facing the way it goes,
// while it is enabled.
class PathFollower : public engine::Component {
public:
    std::vector<glm::vec3> points;
    float speed = 0.5f;

    std::size_t nextPoint() const { return next_; }

protected:
    void Update() override;

private:
    std::size_t next_ = 1;
};

}  // namespace lumi
