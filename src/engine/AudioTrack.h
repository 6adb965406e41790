#pragma once

#include "engine/AudioClip.h"
#include "engine/TimelineClip.h"
#include "engine/TimelineTrack.h"

#include <memory>
#include <string>
#include <vector>

namespace lumi::engine {

class AudioSource;

// Plays a sound on the bound object's AudioSource for each clip: from the clip's start until
// its end (or the timeline's stop); a pause of the timeline holds the sound.
class AudioTrack : public TimelineTrack {
public:
    struct Clip {
        TimelineClip timing;
        std::string soundName;                   // as the data names it
        std::shared_ptr<const AudioClip> sound;  // none: the clip stays silent
    };

    std::vector<Clip> clips;

    void Evaluate(PlayableDirector& director, double time) override;
    void OnDirectorPause(PlayableDirector& director) override;
    void OnDirectorResume(PlayableDirector& director) override;
    void OnDirectorStop(PlayableDirector& director) override;
    double Duration() const override;

private:
    AudioSource* Source() const;
    void Exit(std::size_t index);

    std::vector<bool> active_;
};

}  // namespace lumi::engine
