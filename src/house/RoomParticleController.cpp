#include "house/RoomParticleController.h"

#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"

namespace lumi {

void RoomParticleController::Toggle(bool isSelected) {
    selected_ = isSelected;
    // Drawn only while lit, so the window shows which view the camera is at.
    if (auto* ring = gameObject()->GetComponent<engine::MeshRenderer>()) ring->SetEnabled(isSelected);
}

}  // namespace lumi
