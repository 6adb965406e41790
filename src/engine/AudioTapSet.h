#pragma once

#include "engine/AudioTap.h"

#include <memory>
#include <vector>

namespace lumi::engine {

// Several taps watching one mixer (the speech files and the every-channel files at once):
// each hears every call, in the order they were added.
class AudioTapSet : public AudioTap {
public:
    void Add(std::shared_ptr<AudioTap> tap);
    std::size_t Size() const { return taps_.size(); }

    void PlaybackStarted(std::uint64_t playback, std::string_view channel, std::string_view clipName,
                         int sampleRate) override;
    void PlaybackSamples(std::uint64_t playback, const float* samples, std::size_t count) override;
    void PlaybackEnded(std::uint64_t playback) override;

private:
    std::vector<std::shared_ptr<AudioTap>> taps_;
};

}  // namespace lumi::engine
