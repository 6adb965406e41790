/*
 * Relays gaze and zoom requests to callbacks that may not be set yet, so callers need no check of
 * their own.
 */
#include "avatar/AvatarReferenceController.h"

#include "avatar/AvatarCharacter.h"

#include <cmath>

namespace lumi {

void AvatarReferenceController::SetLookTarget(engine::GameObject* target, float seconds) const {
    if (setLookTarget) setLookTarget(target, seconds);
}

float AvatarReferenceController::CameraZoom() const {
    if (!cameraZoom) return 50.0f;
    // An infinite or NaN zoom also becomes 50, keeping comparisons by callers meaningful.
    float zoom = cameraZoom();
    return std::isfinite(zoom) ? zoom : 50.0f;
}

void AvatarReferenceController::LookFaceCamera(float seconds) const {
    if (lookFaceCamera) lookFaceCamera(seconds);
}

}  // namespace lumi
