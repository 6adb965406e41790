#include "app/ChatFacePicture.h"

#include "conversation/ChatFaceTexture.h"
#include "core/ApplicationManager.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Image.h"

namespace lumi {

namespace {

bool InHouse() {
    auto* manager = ApplicationManager::applicationIsQuitting() ? nullptr : ApplicationManager::Instance();
    return manager && manager->currentSceneName == ApplicationManager::kHouseScene;
}

}  // namespace

void ChatFacePicture::Awake() {
    if (auto* image = gameObject()->GetComponent<engine::Image>()) image->SetEnabled(false);
}

void ChatFacePicture::LateUpdate() {
    auto* image = gameObject()->GetComponent<engine::Image>();
    if (!image) return;
    image->texture = InHouse() ? ChatFaceTexture::Current() : ChatFaceTexture::Menu();
    bool drawn = false;
    // The renderer draws every enabled camera with a picture before the screen's UI, so one
    // enabled now has drawn it by the time the image is shown.
    for (const engine::Camera* camera : engine::Engine::Current().FindObjectsOfType<engine::Camera>())
        drawn = drawn || (camera->targetTexture == image->texture && camera->isActiveAndEnabled());
    if (image->enabled() != drawn) image->SetEnabled(drawn);
}

}  // namespace lumi
