/*
 * Assembles the object one board's dialogs live in: a canvas, a dark backdrop with its overlay
 * component, and the stack under which the controller makes its dialogs. Controller and overlay
 * are added while the object is inactive, and the last SetActive wakes them with their fields
 * filled in.
 */
#include "ui/DialogCanvas.h"

#include "core/FirstSceneController.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ui/Canvas.h"
#include "ui/DialogOverlay.h"
#include "ui/DialogTemplates.h"
#include "ui/Widgets.h"

namespace lumi {

DialogController* DialogCanvas::Create(DialogController::Board board, int sortingOrder) {
    const bool main = board == DialogController::Board::Main;
    auto* canvas = engine::Canvas::Create(main ? "Dialogs" : "WordLinkDialogs", Widgets::kScreenSize, sortingOrder);
    engine::GameObject* object = canvas->gameObject();
    engine::Object::DontDestroyOnLoad(object);
    auto* root = object->GetComponent<engine::RectTransform>();

    auto* overlayBox = Widgets::Place("DialogOverlay", root, {0, 0}, Widgets::kScreenSize);
    Widgets::Backdrop(*overlayBox, {0.0f, 0.0f, 0.0f, 0.45f});
    auto* stack = Widgets::Place("DialogStack", root, {0, 0}, Widgets::kScreenSize);

    // Woken once its board is set, so it takes that board's place.
    object->SetActive(false);
    auto* controller = object->AddComponent<DialogController>();
    controller->board = board;
    controller->root = stack;
    auto* overlay = overlayBox->gameObject()->AddComponent<DialogOverlay>();
    overlay->controller = controller;
    // Failing templates are logged and the controller is still returned; GetDialog then gives null
    // for a type whose entry stayed empty.
    try {
        DialogTemplates::Fill(*controller);
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("The dialogs have no templates: ") + error.what());
    }
    object->SetActive(true);
    // One query covers both boards, so only the main one installs it.
    if (main) {
        // Looked up when asked, so it answers for whichever run is current.
        FirstSceneController::SetDialogShowingQuery([] {
            // BackKeyTaken is asked as well because Escape may have closed the last dialog earlier
            // in this frame; the press still counts as used.
            for (auto board : {DialogController::Board::Main, DialogController::Board::WordLink})
                if (auto* dialogs = DialogController::instance(board);
                    dialogs && (dialogs->IsDialogShowing() || dialogs->BackKeyTaken()))
                    return true;
            return false;
        });
    }
    return controller;
}

}  // namespace lumi
