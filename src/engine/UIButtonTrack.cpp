/*
 * Plays button clips by pairing each clip with an instance at the same index of instances_.
 * Evaluate creates, drives and ends the instances as time enters and leaves the clips; the
 * director's pause and stop are passed on to those alive. An empty slot means that the clip is not
 * playing.
 */
#include "engine/UIButtonTrack.h"

#include "engine/ui/Button.h"

#include <algorithm>

namespace lumi::engine {

Button* UIButtonTrack::BoundButton() const {
    GameObject* object = binding.Get();
    return object ? object->GetComponent<Button>() : nullptr;
}

double UIButtonTrack::Duration() const { return LastEnd(clips); }

const UIButtonControllBehavior* UIButtonTrack::Playing(std::size_t index) const {
    return index < instances_.size() ? instances_[index].get() : nullptr;
}

void UIButtonTrack::Evaluate(PlayableDirector& director, double time) {
    instances_.resize(clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const bool inside = clips[i].timing.Contains(time);
        if (inside && !instances_[i]) {
            // Held by pointer so that the instance's address, which its press listener captures,
            // survives a resize of instances_.
            instances_[i] = std::make_unique<UIButtonControllBehavior>(clips[i].templateBehaviour);
            instances_[i]->OnPlayableCreate();
        } else if (!inside && instances_[i]) {
            instances_[i]->OnPlayableDestroy();
            instances_[i].reset();
        }
        // A new instance gets its first frame in the same call. The button is looked up anew each
        // time, and a null one makes ProcessFrame do nothing.
        if (instances_[i]) instances_[i]->ProcessFrame(director, BoundButton());
    }
}

void UIButtonTrack::OnDirectorPause(PlayableDirector& /*director*/) {
    for (auto& instance : instances_)
        if (instance) instance->OnBehaviourPause();
}

void UIButtonTrack::OnDirectorStop(PlayableDirector& /*director*/) {
    for (auto& instance : instances_)
        if (instance) {
            // Must come before the reset: this call gives the button back its state and removes
            // the hand and caption.
            instance->OnPlayableDestroy();
            instance.reset();
        }
}

}  // namespace lumi::engine
