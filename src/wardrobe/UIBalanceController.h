#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/ui/Text.h"

#include <string>

namespace lumi {

// The gem balance display (footer and wardrobe): while shown it writes the funds "coins" into
// its label and follows every change of the player data.
class UIBalanceController : public engine::Component {
public:
    engine::Ref<engine::Text> totalGemCount;

    // What the label shows (also without a label).
    const std::string& Shown() const { return shown_; }
    void Refresh();

protected:
    void OnEnable() override;
    // Again once its label may have been set by whoever built it.
    void Start() override { Refresh(); }
    void OnDisable() override;

private:
    int token_ = 0;
    std::string shown_;
};

}  // namespace lumi
