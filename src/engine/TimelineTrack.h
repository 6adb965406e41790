#pragma once

#include "engine/GameObject.h"
#include "engine/Ref.h"

#include <string>

namespace lumi::engine {

class PlayableDirector;

// One track of a timeline: clips over time that act on one bound object. The director calls
// Evaluate every frame it plays (and once at Play, at time 0) and tells the track when it
// pauses, resumes and stops, so a track can wind up what its clips started.
class TimelineTrack {
public:
    virtual ~TimelineTrack() = default;

    // The scene object's name the data binds this track to, and the object found for it (none
    // when the scene has no such object: the track then does nothing).
    std::string bindingName;
    Ref<GameObject> binding;

    virtual void Evaluate(PlayableDirector& director, double time) = 0;
    virtual void OnDirectorPause(PlayableDirector& /*director*/) {}
    virtual void OnDirectorResume(PlayableDirector& /*director*/) {}
    // Stopped or ended: every clip still active ends now.
    virtual void OnDirectorStop(PlayableDirector& director) = 0;
    // The end of its last clip.
    virtual double Duration() const = 0;

protected:
    // The end of the last of `clips` (each with its `timing`).
    template <typename Clips>
    static double LastEnd(const Clips& clips) {
        double end = 0.0;
        for (const auto& clip : clips) end = end < clip.timing.end() ? clip.timing.end() : end;
        return end;
    }
};

}  // namespace lumi::engine
