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
    // A scene loaded behind open dialogs (the house behind the menu) leaves them open: the
    // overlay goes off only when none is left to cover for.
    sceneLoaded_ = engine::Engine::Current().Scenes().sceneLoaded.Connect([this](engine::Scene&) {
        const auto* c = controller.Get();
        Set(c && c->IsDialogShowing());
    });
}

void DialogOverlay::Set(bool on) {
    if (auto* image = gameObject()->GetComponent<engine::Image>()) image->SetEnabled(on);
    if (on == on_) return;
    on_ = on;
    engine::Engine::Current().Events().Raise(DialogOverlayChanged{on});
}

}  // namespace lumi
