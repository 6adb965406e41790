/*
 * Answers the pause buttons: menu and share run their callback, if set, before closing, and
 * unknown names go to the base dialog.
 */
#include "ui/PauseDialog.h"

#include "engine/Engine.h"
#include "ui/DialogController.h"

namespace lumi {

void PauseDialog::OnButton(const std::string& name) {
    if (name == "continue") {
        PlayButton();
        return Close();
    }
    if (name == "menu" || name == "share") {
        PlayButton();
        auto& action = name == "menu" ? onMenuClick : onShareClick;
        if (action) action();
        return Close();
    }
    if (name == "howtoplay") {
        PlayButton();
        // No Close here: REPLACE_CURRENT already closes the dialog in front.
        if (auto* controller = DialogController::instance())
            controller->ShowDialog(DialogType::HowtoPlay, DialogShow::REPLACE_CURRENT);
        return;
    }
    if (name == "quit") return engine::Engine::Current().RequestQuit();
    Dialog::OnButton(name);
}

}  // namespace lumi
