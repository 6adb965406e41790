/*
 * Turns a tween's linear progress into eased progress by plain arithmetic, keeping no state
 * between calls. Evaluate is the way in: it clamps t, lets Curve pick the formula for the type,
 * then overrides the result at the two ends. Curve relies on that clamp, and its back and elastic
 * results may leave [0, 1]. The bounce types share one helper, which the in and in-out forms
 * mirror.
 */
#include "engine/Easing.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace lumi::engine {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;  // about 10 % overshoot
// InOutBack halves its result, so it needs a larger factor (about 2.595) to keep an overshoot of
// about 10 %.
constexpr float kBackInOut = kBack * 1.525f;

float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float Curve(EaseType type, float t) {
    switch (type) {
        case EaseType::Linear:
            return t;
        case EaseType::InQuad:
            return t * t;
        case EaseType::OutQuad:
            return 1.0f - (1.0f - t) * (1.0f - t);
        case EaseType::InOutQuad:
            // The two halves must agree at t = 0.5, where both give 0.5. In the second, t = 0.75
            // gives 1 - 0.5 * 0.5 / 2 = 0.875.
            return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) / 2.0f;
        case EaseType::InCubic:
            return t * t * t;
        case EaseType::OutCubic:
            return 1.0f - std::pow(1.0f - t, 3.0f);
        case EaseType::InOutCubic:
            return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
        case EaseType::InQuart:
            return t * t * t * t;
        case EaseType::OutQuart:
            return 1.0f - std::pow(1.0f - t, 4.0f);
        case EaseType::InOutQuart:
            return t < 0.5f ? 8.0f * t * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 4.0f) / 2.0f;
        case EaseType::InSine:
            return 1.0f - std::cos(t * kPi / 2.0f);
        case EaseType::OutSine:
            return std::sin(t * kPi / 2.0f);
        case EaseType::InOutSine:
            return -(std::cos(kPi * t) - 1.0f) / 2.0f;
        case EaseType::InExpo:
            return std::pow(2.0f, 10.0f * t - 10.0f);
        case EaseType::OutExpo:
            return 1.0f - std::pow(2.0f, -10.0f * t);
        case EaseType::InOutExpo:
            return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f
                            : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
        case EaseType::InBack:
            // Dips below 0 first: t = 0.5 gives about 0.338 - 0.425 = -0.088.
            return (kBack + 1.0f) * t * t * t - kBack * t * t;
        case EaseType::OutBack:
            return 1.0f + (kBack + 1.0f) * std::pow(t - 1.0f, 3.0f) + kBack * std::pow(t - 1.0f, 2.0f);
        case EaseType::InOutBack:
            return t < 0.5f
                       ? (std::pow(2.0f * t, 2.0f) * ((kBackInOut + 1.0f) * 2.0f * t - kBackInOut)) / 2.0f
                       : (std::pow(2.0f * t - 2.0f, 2.0f) * ((kBackInOut + 1.0f) * (t * 2.0f - 2.0f) + kBackInOut) +
                          2.0f) /
                             2.0f;
        case EaseType::InElastic:
            return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * (2.0f * kPi / 3.0f));
        case EaseType::OutElastic:
            return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * (2.0f * kPi / 3.0f)) + 1.0f;
        case EaseType::InOutElastic: {
            constexpr float c = 2.0f * kPi / 4.5f;
            // At t = 0.5 the sine's argument is -1.125 * c = -pi / 2, so both halves give 0.5.
            return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * c)) / 2.0f
                            : (std::pow(2.0f, -20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * c)) / 2.0f + 1.0f;
        }
        case EaseType::InBounce:
            return 1.0f - OutBounce(1.0f - t);
        case EaseType::OutBounce:
            return OutBounce(t);
        case EaseType::InOutBounce:
            // For t = 0.25 the helper gets 0.5 and returns 0.765625, so the result is 0.234375 /
            // 2, about 0.117.
            return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
    }
    // Reached by a number cast to EaseType that matches no enumerator.
    throw std::invalid_argument("Easing: unknown ease type " + std::to_string(static_cast<int>(type)));
}

}  // namespace

float Easing::Evaluate(EaseType type, float t) {
    if (!(t > 0.0f)) t = 0.0f;  // also catches NaN
    if (t > 1.0f) t = 1.0f;
    // Runs before the ends are pinned, so an unknown type throws even for t = 0 or 1.
    const float value = Curve(type, t);
    // Exponential and elastic curves only approach their ends; pin them so a finished tween
    // lands exactly on its target.
    if (t == 0.0f) return 0.0f;
    // Unpinned, OutExpo would stop at 1 - 1 / 1024, about 0.999.
    if (t == 1.0f) return 1.0f;
    return value;
}

}  // namespace lumi::engine
