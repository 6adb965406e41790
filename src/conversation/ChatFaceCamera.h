#pragma once

#include "engine/Component.h"

namespace lumi {

// The close-up camera of the chat panel; camZ is its distance to Lumi's face.
class ChatFaceCamera : public engine::Component {
public:
    float camZ = 0.6f;
};

}  // namespace lumi
