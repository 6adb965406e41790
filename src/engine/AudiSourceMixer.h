#pragma once

#include "engine/AudioSourceControlClip.h"

#include <vector>

namespace lumi::engine {

class AudioSource;

// The mixer of an audio-level track: each frame the bound output's volume becomes the sum over
// the clips of (the clip's weight at that time x its AudioSourceVolume), 0 where none plays.
class AudiSourceMixer {
public:
    static float Mix(const std::vector<AudioSourceControlClip>& clips, double time);
    static void ProcessFrame(AudioSource* output, const std::vector<AudioSourceControlClip>& clips, double time);
};

}  // namespace lumi::engine
