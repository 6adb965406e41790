#pragma once

#include "avatar/SpeechbubbleType.h"
#include "engine/Transform.h"

#include <string>

namespace lumi {

// One shown bubble: its text, type and remaining life. Handed out as a shared handle so a
// holder can still read a bubble after the display has let it go.
class SpeechBubble {
public:
    SpeechBubble(std::string text, SpeechbubbleType type, float timeToLive, engine::Transform* followed);

    const std::string& text() const { return text_; }
    SpeechbubbleType type() const { return type_; }
    float timeToLive() const { return timeToLive_; }
    void SetTimeToLive(float seconds);
    // Screen-fixed bubbles (TOP_2D, BOTTOM_2D) do not follow the avatar in 3D.
    bool Is2D() const { return type_ == SpeechbubbleType::TOP_2D || type_ == SpeechbubbleType::BOTTOM_2D; }
    // Background and text opacity: full (0.6 for 2D bubbles), fading over the last second.
    float Opacity() const;
    bool finished() const { return finished_; }
    engine::Transform* followed() const { return followed_; }

private:
    friend class SayBehaviour;

    std::string text_;
    SpeechbubbleType type_;
    float timeToLive_;
    engine::Transform* followed_;
    bool finished_ = false;
};

}  // namespace lumi
