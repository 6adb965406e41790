#pragma once

#include "ui/Dialog.h"

#include <functional>

namespace lumi {

// A level won: "next" runs the caller's next step (the next level) and closes.
class WinDialog : public Dialog {
public:
    std::function<void()> onNextClick;

protected:
    void OnButton(const std::string& name) override;
};

}  // namespace lumi
