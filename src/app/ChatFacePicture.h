#pragma once

#include "engine/Component.h"

namespace lumi {

// Chooses what the chat panel's face close-up shows: the picture of the Lumi the user is
// talking to, the menu's in the menu and the house's in the house. The image stays off until a
// camera draws into that picture, so it is never a blank square (the house's picture before the
// house has loaded, or any picture whose camera is off).
class ChatFacePicture : public engine::Component {
protected:
    void Awake() override;
    void LateUpdate() override;
};

}  // namespace lumi
