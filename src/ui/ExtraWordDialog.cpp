/*
 * Runs the claim callback before closing; other buttons go to the base dialog.
 */
#include "ui/ExtraWordDialog.h"

namespace lumi {

void ExtraWordDialog::OnButton(const std::string& name) {
    if (name != "claim") return Dialog::OnButton(name);
    PlayButton();
    if (onClaimClick) onClaimClick();
    Close();
}

}  // namespace lumi
