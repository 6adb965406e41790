#pragma once

#include "ui/Dialog.h"

#include <functional>

namespace lumi {

// The puzzle's pause: continue closes, how-to-play replaces it with the how-to-play pages,
// quit quits; menu and share run what the puzzle gives them, then close.
class PauseDialog : public Dialog {
public:
    std::function<void()> onMenuClick;
    std::function<void()> onShareClick;

protected:
    void OnButton(const std::string& name) override;
};

}  // namespace lumi
