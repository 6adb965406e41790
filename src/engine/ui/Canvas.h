#pragma once

#include "engine/Component.h"

#include <glm/vec2.hpp>

#include <string>
#include <vector>

namespace lumi::engine {

// The root of a UI tree. Canvases draw in sortingOrder (higher on top); among equal orders
// the one created later is on top.
class Canvas : public Component {
public:
    // A new object with a RectTransform of the given size and a Canvas.
    static Canvas* Create(std::string name, glm::vec2 size, int sortingOrder = 0);
    // Active canvases that have no canvas above them, bottom first.
    static std::vector<Canvas*> RootCanvases();

    int sortingOrder = 0;
};

}  // namespace lumi::engine
