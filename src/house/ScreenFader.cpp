/*
 * Moves alpha_ a step each frame towards the end that state_ names, and copies it to a black image
 * on a canvas of its own. Turning the state round midway carries on from the current darkness.
 */
#include "house/ScreenFader.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace lumi {

// Anything but "in" counts as "out".
void ScreenFader::SetFadeState(const std::string& state) { state_ = state == "in" ? "in" : "out"; }

void ScreenFader::Awake() {
    // Above every panel of the house.
    constexpr int kAbovePanels = 90;
    auto* canvas = engine::Canvas::Create("ScreenFade", {1280.0f, 720.0f}, kAbovePanels);
    auto* cover = engine::RectTransform::Create("Fade", canvas->gameObject()->GetComponent<engine::RectTransform>());
    cover->anchorMin = {0.0f, 0.0f};
    cover->anchorMax = {1.0f, 1.0f};
    cover->sizeDelta = {0.0f, 0.0f};
    auto* image = cover->gameObject()->AddComponent<engine::Image>();
    image->color = {0.0f, 0.0f, 0.0f, 0.0f};
    image->raycastTarget = false;
    cover_ = image;
    canvas->gameObject()->SetActive(false);
}

void ScreenFader::Update() {
    // A 0.1 s frame of a 0.4 s fade gives 0.25; the lower bound avoids dividing by zero.
    const float step = engine::Engine::Current().Time().deltaTime / std::max(fadeSeconds, 1e-3f);
    alpha_ = std::clamp(alpha_ + (state_ == "in" ? step : -step), 0.0f, 1.0f);
    if (engine::Image* image = cover_.Get()) {
        image->color.a = alpha_;
        engine::GameObject* canvas = image->transform().parent()->gameObject();
        // The canvas is switched only when its state changes.
        if (canvas->activeSelf() != (alpha_ > 0.0f)) canvas->SetActive(alpha_ > 0.0f);
    }
}

}  // namespace lumi
