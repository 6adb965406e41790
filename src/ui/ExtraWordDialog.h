#pragma once

#include "ui/ActionDialog.h"

namespace lumi {

// The extra words found so far: "claim" runs the caller's reward (it checks the progress) and
// closes.
class ExtraWordDialog : public ActionDialog {
public:
    ExtraWordDialog() : ActionDialog("claim") {}
};

}  // namespace lumi
