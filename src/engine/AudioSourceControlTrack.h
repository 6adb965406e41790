#pragma once

#include "engine/AudioSourceControlClip.h"
#include "engine/TimelineTrack.h"

#include <vector>

namespace lumi::engine {

// Fades the bound object's AudioSource by the weights of its clips (AudiSourceMixer), every
// frame the timeline plays.
class AudioSourceControlTrack : public TimelineTrack {
public:
    std::vector<AudioSourceControlClip> clips;

    void Evaluate(PlayableDirector& director, double time) override;
    void OnDirectorStop(PlayableDirector& /*director*/) override {}
    double Duration() const override;
};

}  // namespace lumi::engine
