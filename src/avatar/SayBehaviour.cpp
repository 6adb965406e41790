#include "avatar/SayBehaviour.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"

#include <algorithm>

namespace lumi {

std::shared_ptr<SpeechBubble> SayBehaviour::Show(const std::string& text, SpeechbubbleType type, float timeToLive) {
    auto bubble = std::make_shared<SpeechBubble>(text, type, timeToLive, followed ? followed : &transform());
    if (bubble->Is2D())
        std::erase_if(visible_, [](const std::shared_ptr<SpeechBubble>& b) {
            if (!b->Is2D()) return false;
            b->finished_ = true;
            return true;
        });
    visible_.push_back(bubble);
    return bubble;
}

void SayBehaviour::Update() {
    if (visible_.empty()) return;
    float dt = engine::Engine::Current().Time().deltaTime;
    std::vector<std::shared_ptr<SpeechBubble>> ended;
    for (auto& bubble : visible_) {
        bubble->timeToLive_ = std::max(0.0f, bubble->timeToLive_ - dt);
        if (bubble->timeToLive_ <= 0.0f) ended.push_back(bubble);
    }
    for (auto& bubble : ended) {
        bubble->finished_ = true;
        std::erase(visible_, bubble);
        onBubbleFinished.Invoke(bubble, bubble->followed_);
    }
}

}  // namespace lumi
