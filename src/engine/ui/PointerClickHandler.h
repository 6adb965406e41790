#pragma once

#include <glm/vec2.hpp>

namespace lumi::engine {

// Implemented by components that act on a tap over their object (or a child without a
// control of its own), such as a paged view that jumps to the tapped page.
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    // `point` is in canvas units.
    virtual void OnPointerClick(glm::vec2 point) = 0;
};

}  // namespace lumi::engine
