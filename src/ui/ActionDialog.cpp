/*
 * Runs the caller's action before Close; other buttons go to Dialog.
 */
#include "ui/ActionDialog.h"

namespace lumi {

void ActionDialog::OnButton(const std::string& name) {
    if (name != actionButton_) return Dialog::OnButton(name);
    PlayButton();
    if (onAction) onAction();
    Close();
}

}  // namespace lumi
