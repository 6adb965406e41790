#pragma once

#include "engine/Component.h"

#include <glm/vec4.hpp>

namespace lumi::engine {

class RectTransform;

// Something a front end draws inside its RectTransform: a colour with alpha, and whether it
// catches pointer hits (it then also blocks what lies under it).
class Graphic : public Component {
public:
    glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
    bool raycastTarget = true;

    RectTransform* rectTransform() const;
};

}  // namespace lumi::engine
