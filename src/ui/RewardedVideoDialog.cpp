/*
 * Claim only clicks and leaves the dialog open; other names go to the base.
 */
#include "ui/RewardedVideoDialog.h"

namespace lumi {

void RewardedVideoDialog::OnButton(const std::string& name) {
    if (name == "claim") return PlayButton();
    Dialog::OnButton(name);
}

}  // namespace lumi
