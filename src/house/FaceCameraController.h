#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace lumi {

// Keeps the chat panel's close-up camera on Lumi's face: in front of her by camZ, offset by
// camX and camY, looking at her.
class FaceCameraController : public engine::Component {
public:
    engine::Ref<engine::GameObject> TargetObject;      // her face
    engine::Ref<engine::GameObject> TargetBaseObject;  // her body, whose forward counts
    float smoothSpeed = 5.0f;
    float camX = 0.0f, camY = 0.0f, camZ = 0.6f;

protected:
    void LateUpdate() override;
};

}  // namespace lumi
