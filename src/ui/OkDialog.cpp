/*
 * Clicks, runs the callback if set, then closes; other buttons go to the base.
 */
#include "ui/OkDialog.h"

namespace lumi {

void OkDialog::OnOkClick() {
    PlayButton();
    if (onOkClick) onOkClick();
    Close();
}

void OkDialog::OnButton(const std::string& name) {
    if (name == "ok") return OnOkClick();
    Dialog::OnButton(name);
}

}  // namespace lumi
