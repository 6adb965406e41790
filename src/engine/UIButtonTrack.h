#pragma once

#include "engine/TimelineTrack.h"
#include "engine/UIButtonClip.h"

#include <memory>
#include <vector>

namespace lumi::engine {

class Button;

// Drives the bound object's Button through its clips (UIButtonControllBehavior): each clip's
// instance is a copy of its settings, made when the clip begins and gone when it ends.
class UIButtonTrack : public TimelineTrack {
public:
    std::vector<UIButtonClip> clips;

    void Evaluate(PlayableDirector& director, double time) override;
    void OnDirectorPause(PlayableDirector& director) override;
    void OnDirectorStop(PlayableDirector& director) override;
    double Duration() const override;

    // The instance of a clip now playing, for the tests and the tutorial's view of it.
    const UIButtonControllBehavior* Playing(std::size_t index) const;

private:
    Button* BoundButton() const;

    std::vector<std::unique_ptr<UIButtonControllBehavior>> instances_;
};

}  // namespace lumi::engine
