/*
 * Handles "next" by running the callback, if set, before closing.
 */
#include "ui/WinDialog.h"

namespace lumi {

void WinDialog::OnButton(const std::string& name) {
    if (name != "next") return Dialog::OnButton(name);
    PlayButton();
    if (onNextClick) onNextClick();
    Close();
}

}  // namespace lumi
