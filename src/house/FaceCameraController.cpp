#include "house/FaceCameraController.h"

#include "engine/Camera.h"
#include "engine/Engine.h"

#include <algorithm>

namespace lumi {

void FaceCameraController::LateUpdate() {
    engine::GameObject* face = TargetObject.Get();
    engine::GameObject* base = TargetBaseObject.Get();
    if (!face || !base) return;
    const glm::vec3 aim = face->transform().position() + base->transform().forward() * camZ;
    const glm::vec3 goal(aim.x - camX, aim.y - camY, aim.z);
    const float factor = std::clamp(smoothSpeed * engine::Engine::Current().Time().deltaTime, 0.0f, 1.0f);
    auto& self = transform();
    self.SetPosition(self.position() + (goal - self.position()) * factor);
    if (auto* camera = gameObject()->GetComponent<engine::Camera>())
        camera->LookAt(face->transform().position());
}

}  // namespace lumi
