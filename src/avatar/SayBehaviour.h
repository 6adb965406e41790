#pragma once

#include "avatar/SpeechBubble.h"
#include "avatar/SpeechBubbleView.h"
#include "avatar/SpeechbubbleType.h"
#include "engine/Component.h"
#include "engine/Event.h"

#include <memory>
#include <string>
#include <vector>

namespace lumi {

// The bubble display on the avatar: shows bubbles with a text, a type and a time to live.
// Each frame a bubble's life falls by the frame time; when it runs out the bubble is hidden
// and `onBubbleFinished` is raised with it and the object it followed. The visible bubbles are
// drawn on screen (view()), the ones that follow her over the head of the followed object.
class SayBehaviour : public engine::Component {
public:
    // The object bubbles follow; none means this component's own object.
    engine::Transform* followed = nullptr;

    // Showing a 2D bubble removes any earlier 2D one, so at most one is visible.
    std::shared_ptr<SpeechBubble> Show(const std::string& text, SpeechbubbleType type, float timeToLive);

    const std::vector<std::shared_ptr<SpeechBubble>>& Visible() const { return visible_; }

    engine::Event<const std::shared_ptr<SpeechBubble>&, engine::Transform*> onBubbleFinished;

    const SpeechBubbleView& view() const { return view_; }
    // Where bubbles that follow rise from: the followed object's "Head" bone when it has one,
    // else a head's height over it.
    glm::vec3 HeadPosition() const;

protected:
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    std::vector<std::shared_ptr<SpeechBubble>> visible_;
    SpeechBubbleView view_;
    bool shown_ = false;  // the view holds panels
};

}  // namespace lumi
