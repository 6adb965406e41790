#pragma once

#include "avatar/AvatarCharacter.h"
#include "core/Singleton.h"
#include "engine/Animator.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

#include <functional>

namespace lumi {

// Holds the avatar's parts that the other controllers use: its animation state machine, its
// character (morphs), the wardrobe's body camera with its anchors, and the gaze and camera
// queries that the house camera and chat panel provide once they exist.
class AvatarReferenceController : public Singleton<AvatarReferenceController> {
public:
    engine::Ref<engine::Animator> avatarAnimator;
    engine::Ref<AvatarCharacter> avatarCharacter;
    engine::Ref<engine::GameObject> BodyCameraObject;
    engine::Ref<engine::GameObject> BodyCamera_HeadPos;
    engine::Ref<engine::GameObject> BodyCamera_TopPos;
    engine::Ref<engine::GameObject> BodyCamera_HandPos;
    engine::Ref<engine::GameObject> BodyCamera_BottomPos;
    engine::Ref<engine::GameObject> BodyCamera_FootPos;
    engine::Ref<engine::GameObject> BodyCamera_OriginalPos;

    // The house camera's object, which Lumi looks at to face the viewer.
    engine::Ref<engine::GameObject> houseCamera;
    // Set by the house camera: look at an object for a time (none: look around idly), and
    // its current zoom (field of view, degrees). Unset, gazes do nothing and the zoom is 50.
    std::function<void(engine::GameObject* target, float seconds)> setLookTarget;
    std::function<float()> cameraZoom;
    // Set by the chat panel: look at its face camera for a time.
    std::function<void(float seconds)> lookFaceCamera;

    void SetLookTarget(engine::GameObject* target, float seconds) const;
    float CameraZoom() const;
    void LookFaceCamera(float seconds) const;
};

}  // namespace lumi
