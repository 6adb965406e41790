/*
 * Starts and stops sounds on the edges of clips: active_ remembers which clips the time was inside
 * at the last Evaluate, and only a change against it touches the source. The source is looked up
 * again at each use rather than kept.
 */
#include "engine/AudioTrack.h"

#include "engine/AudioSource.h"

#include <algorithm>

namespace lumi::engine {

AudioSource* AudioTrack::Source() const {
    GameObject* object = binding.Get();
    return object ? object->GetComponent<AudioSource>() : nullptr;
}

double AudioTrack::Duration() const { return LastEnd(clips); }

void AudioTrack::Exit(std::size_t index) {
    active_[index] = false;
    // Only its own sound: a later clip may already have taken the source over.
    if (AudioSource* source = Source(); source && source->clip == clips[index].sound) source->Stop();
}

void AudioTrack::Evaluate(PlayableDirector& /*director*/, double time) {
    // Keeps the flags of known clips and counts new ones as outside, so they can still be entered.
    active_.resize(clips.size(), false);
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const bool inside = clips[i].timing.Contains(time);
        if (inside && !active_[i]) {
            // Set even when there is no source or sound, so the clip is not tried again until the
            // time has left it and come back.
            active_[i] = true;
            if (AudioSource* source = Source(); source && clips[i].sound) {
                source->clip = clips[i].sound;
                source->Play();
            }
        } else if (!inside && active_[i]) {
            Exit(i);
        }
    }
}

void AudioTrack::OnDirectorPause(PlayableDirector& /*director*/) {
    if (AudioSource* source = Source()) source->Pause();
}

void AudioTrack::OnDirectorResume(PlayableDirector& /*director*/) {
    if (AudioSource* source = Source()) source->UnPause();
}

void AudioTrack::OnDirectorStop(PlayableDirector& /*director*/) {
    // active_ is empty before the first Evaluate, so a stop then does nothing.
    for (std::size_t i = 0; i < active_.size(); ++i)
        if (active_[i]) Exit(i);
}

}  // namespace lumi::engine
