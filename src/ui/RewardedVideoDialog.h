#pragma once

#include "ui/Dialog.h"

namespace lumi {

// The offer of a reward for watching a video: there are no videos, so its claim only clicks.
class RewardedVideoDialog : public Dialog {
protected:
    void OnButton(const std::string& name) override;
};

}  // namespace lumi
