#pragma once

#include "engine/Component.h"

namespace lumi {

// Hides its object when asked (a caption camera's text, once read).
class TextCameraController : public engine::Component {
public:
    void HideObject();
};

}  // namespace lumi
