#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lumi::engine {

// Watches each playback the mixer performs: a clip started by Play or PlayOneShot, from its
// start to its end. Samples are what that playback contributed to the mix, at the mixer's
// rate, after volume and mute (a muted source contributes silence), before summing with other
// playbacks. Called on the main thread.
class AudioTap {
public:
    virtual ~AudioTap() = default;

    // `channel` is the source's label ("speech", "music", "effect"); `sampleRate` is the rate
    // of the samples that follow.
    virtual void PlaybackStarted(std::uint64_t playback, std::string_view channel, std::string_view clipName,
                                 int sampleRate) = 0;
    virtual void PlaybackSamples(std::uint64_t playback, const float* samples, std::size_t count) = 0;
    // The clip ran out, or was stopped (Stop, a new Play, the source disabled or destroyed).
    virtual void PlaybackEnded(std::uint64_t playback) = 0;
};

}  // namespace lumi::engine
