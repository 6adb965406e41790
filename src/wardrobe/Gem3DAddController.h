#pragma once

#include "engine/Component.h"

#include <string>

namespace lumi {

// The floating "+ N Gems" award in the house (a caught ladybug spawns it). The gems are
// credited once, when it starts, so the rise only shows a credit already stored: destroyed
// early (a scene switch, a quit) it has paid all the same, and never twice. It rises facing
// away from the camera and goes when its animation ends.
class Gem3DAddController : public engine::Component {
public:
    int GemCount = 3;
    float riseSeconds = 1.5f;
    float riseHeight = 0.6f;

    const std::string& text() const { return text_; }
    bool Paid() const { return paid_; }
    // Called when the rise ends: the object goes.
    void AnimationEnd();

protected:
    void Start() override;
    void Update() override;

private:
    void Pay();

    std::string text_;
    bool paid_ = false;
    float elapsed_ = 0.0f;
    bool ended_ = false;
};

}  // namespace lumi
