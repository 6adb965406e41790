#include "house/ScreenFader.h"

#include "engine/Engine.h"

#include <algorithm>

namespace lumi {

void ScreenFader::SetFadeState(const std::string& state) { state_ = state == "in" ? "in" : "out"; }

void ScreenFader::Update() {
    const float step = engine::Engine::Current().Time().deltaTime / std::max(fadeSeconds, 1e-3f);
    alpha_ = std::clamp(alpha_ + (state_ == "in" ? step : -step), 0.0f, 1.0f);
}

}  // namespace lumi
