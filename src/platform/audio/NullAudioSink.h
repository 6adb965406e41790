#pragma once

#include "engine/AudioSink.h"

#include <cstddef>
#include <cstdint>

namespace lumi::platform {

// The output when there is no sound device: takes every sample and drops it, counting them.
class NullAudioSink : public engine::AudioSink {
public:
    // Throws std::invalid_argument when the rate is not positive.
    explicit NullAudioSink(int sampleRate = 48000);

    int SampleRate() const override { return sampleRate_; }
    void Write(const float* samples, std::size_t count) override;

    std::uint64_t SamplesDropped() const { return dropped_; }

private:
    int sampleRate_;
    std::uint64_t dropped_ = 0;
};

}  // namespace lumi::platform
