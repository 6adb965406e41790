#pragma once

#include "ui/Dialog.h"

#include <functional>

namespace lumi {

// A message with one OK: clicks, runs its callback, closes.
class OkDialog : public Dialog {
public:
    std::function<void()> onOkClick;

    virtual void OnOkClick();

protected:
    void OnButton(const std::string& name) override;
};

}  // namespace lumi
