/*
 * Holds a bubble's remaining life within valid bounds and derives its opacity from it.
 */
#include "avatar/SpeechBubble.h"

#include <algorithm>
#include <cmath>

namespace lumi {

SpeechBubble::SpeechBubble(std::string text, SpeechbubbleType type, float timeToLive, engine::Transform* followed)
    : text_(std::move(text)), type_(type), timeToLive_(0.0f), followed_(followed) {
    SetTimeToLive(timeToLive);
}

void SpeechBubble::SetTimeToLive(float seconds) {
    // NaN and infinity count as zero, so a bubble cannot stay forever.
    timeToLive_ = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
}

float SpeechBubble::Opacity() const {
    float base = Is2D() ? 0.6f : 1.0f;
    // A 2D bubble with half a second left gets 0.6 * 0.5 = 0.3.
    return base * std::clamp(timeToLive_, 0.0f, 1.0f);
}

}  // namespace lumi
