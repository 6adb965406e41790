#pragma once

#include "ui/Dialog.h"

#include <functional>

namespace lumi {

// The extra words found so far: "claim" runs the caller's reward (it checks the progress) and
// closes.
class ExtraWordDialog : public Dialog {
public:
    std::function<void()> onClaimClick;

protected:
    void OnButton(const std::string& name) override;
};

}  // namespace lumi
