/*
 * Blends the clips at a given time into one volume, which ProcessFrame writes to the output if
 * there is one.
 */
#include "engine/AudiSourceMixer.h"

#include "engine/AudioSource.h"

namespace lumi::engine {

float AudiSourceMixer::Mix(const std::vector<AudioSourceControlClip>& clips, double time) {
    float volume = 0.0f;
    // Weights of 0.5 on volumes 0.8 and 0.4 give 0.6.
    for (const auto& clip : clips) volume += clip.timing.WeightAt(time) * clip.templateBehaviour.AudioSourceVolume;
    return volume;
}

void AudiSourceMixer::ProcessFrame(AudioSource* output, const std::vector<AudioSourceControlClip>& clips, double time) {
    if (output) output->volume = Mix(clips, time);
}

}  // namespace lumi::engine
