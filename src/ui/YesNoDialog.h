#pragma once

#include "ui/Dialog.h"

#include <functional>

namespace lumi {

// A question with yes and no: either answer runs its callback, clicks and closes.
class YesNoDialog : public Dialog {
public:
    std::function<void()> onYesClick;
    std::function<void()> onNoClick;

    virtual void OnYesClick();
    virtual void OnNoClick();

protected:
    void OnButton(const std::string& name) override;
};

}  // namespace lumi
