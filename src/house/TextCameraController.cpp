/*
 * Deactivates the whole object, this component with it.
 */
#include "house/TextCameraController.h"

#include "engine/GameObject.h"

namespace lumi {

void TextCameraController::HideObject() { gameObject()->SetActive(false); }

}  // namespace lumi
