#include "house/FaceCameraController.h"

#include "core/ApplicationManager.h"
#include "engine/Camera.h"
#include "engine/Engine.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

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
    // Level with the face it frames (the target may be her feet, raised by camY).
    const glm::vec3 face3 = face->transform().position();
    const glm::vec3 to = glm::vec3(face3.x, goal.y, face3.z) - self.position();
    if (glm::length(to) > 1e-4f) self.SetRotation(glm::quatLookAt(-glm::normalize(to), glm::vec3(0.0f, 1.0f, 0.0f)));
    // It draws the chat panel's close-up, so only while the panel is open.
    if (auto* camera = gameObject()->GetComponent<engine::Camera>()) {
        auto* manager = ApplicationManager::Instance();
        camera->SetEnabled(manager && manager->isAvatarChatting);
    }
}

}  // namespace lumi
