#include "ui/DialogOverlay.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Image.h"
#include "ui/DialogController.h"
#include "ui/DialogEvents.h"

namespace lumi {

void DialogOverlay::Start() {
    if (auto* image = gameObject()->GetComponent<engine::Image>()) image->SetEnabled(false);
    if (auto* c = controller.Get()) {
        opened_ = c->onDialogsOpened.Connect([this] { Set(true); });
        closed_ = c->onDialogsClosed.Connect([this] { Set(false); });
        Set(c->IsDialogShowing());
    }
    sceneLoaded_ = engine::Engine::Current().Scenes().sceneLoaded.Connect([this](engine::Scene&) { Set(false); });
}

void DialogOverlay::Set(bool on) {
    if (auto* image = gameObject()->GetComponent<engine::Image>()) image->SetEnabled(on);
    if (on == on_) return;
    on_ = on;
    engine::Engine::Current().Events().Raise(DialogOverlayChanged{on});
}

}  // namespace lumi
