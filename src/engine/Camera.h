#pragma once

#include "engine/Component.h"
#include "engine/RenderTexture.h"

#include <glm/glm.hpp>

#include <memory>

namespace lumi::engine {

// A view into the scene from its object's transform, looking along the object's +Z.
class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    // Set: the camera draws into this picture (its own aspect) rather than onto the screen.
    std::shared_ptr<RenderTexture> targetTexture;

    // Turns the camera's object to look at `target`, keeping `up` above. A target at the
    // camera's own position leaves the rotation as it is.
    void LookAt(const glm::vec3& target, const glm::vec3& up = glm::vec3(0.0f, 1.0f, 0.0f));

    glm::mat4 ViewMatrix() const;
    // The projection for a viewport of the given width / height; fieldOfView is clamped to a
    // usable 1..179 degrees.
    glm::mat4 ProjectionMatrix(float aspect) const;

    // The camera tagged "MainCamera", else the first camera of the loaded scenes; null if none.
    // Cameras that draw into a texture are never the main one.
    static Camera* Main();
};

}  // namespace lumi::engine
