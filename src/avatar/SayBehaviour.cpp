/*
 * Keeps the list of visible bubbles: Show adds to it, Update ages and removes entries, and
 * LateUpdate passes the rest to the view with the head position.
 */
#include "avatar/SayBehaviour.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/SkeletonPose.h"

#include <algorithm>

namespace lumi {

std::shared_ptr<SpeechBubble> SayBehaviour::Show(const std::string& text, SpeechbubbleType type, float timeToLive) {
    auto bubble = std::make_shared<SpeechBubble>(text, type, timeToLive, followed ? followed : &transform());
    // A replaced 2D bubble is marked finished but raises no onBubbleFinished; that event is for
    // bubbles whose life ran out.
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
    // Ended bubbles are collected first because removing them, or a listener calling Show, changes
    // visible_ and would break the loop above. The copies also keep each bubble alive through its
    // event.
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

glm::vec3 SayBehaviour::HeadPosition() const {
    const engine::Transform& base = followed ? *followed : transform();
    if (const auto* pose = base.gameObject()->GetComponentInChildren<engine::SkeletonPose>())
        if (engine::GameObject* head = pose->FindBone("Head")) return head->transform().position();
    return base.position() + glm::vec3(0.0f, 1.5f, 0.0f);
}

// After the pose has been set, so a bubble rises from where her head is this frame.
void SayBehaviour::LateUpdate() {
    // shown_ allows one more call after the last bubble has gone, which clears its panel.
    if (visible_.empty() && !shown_) return;
    view_.Show(visible_, HeadPosition());
    shown_ = !visible_.empty();
}

void SayBehaviour::OnDisable() {
    view_.Show({}, HeadPosition());
    shown_ = false;
}

}  // namespace lumi
