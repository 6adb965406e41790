#pragma once

#include "ui/ActionDialog.h"

namespace lumi {

// A level won: "next" runs the caller's next step (the next level) and closes.
class WinDialog : public ActionDialog {
public:
    WinDialog() : ActionDialog("next") {}
};

}  // namespace lumi
