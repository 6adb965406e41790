#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/ui/Image.h"

#include <string>

namespace lumi {

// The screen fade of a camera move: "in" darkens the screen, "out" clears it, each over
// `fadeSeconds`. `alpha` is how dark it is now (0 clear, 1 black); a black image over the
// whole screen shows it, and takes no taps.
class ScreenFader : public engine::Component {
public:
    float fadeSeconds = 0.4f;

    void SetFadeState(const std::string& state);
    const std::string& fadeState() const { return state_; }
    float alpha() const { return alpha_; }

protected:
    void Awake() override;
    void Update() override;

private:
    engine::Ref<engine::Image> cover_;
    std::string state_ = "out";
    float alpha_ = 0.0f;
};

}  // namespace lumi
