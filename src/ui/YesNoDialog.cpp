/*
 * Routes "yes" and "no" to their handlers, which run the callback, if set, before the click sound
 * and the close.
 */
#include "ui/YesNoDialog.h"

namespace lumi {

void YesNoDialog::OnYesClick() {
    if (onYesClick) onYesClick();
    PlayButton();
    Close();
}

void YesNoDialog::OnNoClick() {
    if (onNoClick) onNoClick();
    PlayButton();
    Close();
}

void YesNoDialog::OnButton(const std::string& name) {
    if (name == "yes") return OnYesClick();
    if (name == "no") return OnNoClick();
    Dialog::OnButton(name);
}

}  // namespace lumi
