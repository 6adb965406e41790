/*
 * Finds the bound object's AudioSource afresh at each evaluation and hands it to AudiSourceMixer
 * with the clips and the time, as null when nothing is bound.
 */
#include "engine/AudioSourceControlTrack.h"

#include "engine/AudiSourceMixer.h"
#include "engine/AudioSource.h"

#include <algorithm>

namespace lumi::engine {

void AudioSourceControlTrack::Evaluate(PlayableDirector& /*director*/, double time) {
    GameObject* object = binding.Get();
    AudiSourceMixer::ProcessFrame(object ? object->GetComponent<AudioSource>() : nullptr, clips, time);
}

double AudioSourceControlTrack::Duration() const { return LastEnd(clips); }

}  // namespace lumi::engine
