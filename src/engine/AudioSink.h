#pragma once

#include <cstddef>

namespace lumi::engine {

// Where the mixer sends what it rendered: mono float samples, -1..1, at SampleRate().
// Write is called on the main thread once per frame and must never block it.
class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual int SampleRate() const = 0;
    virtual void Write(const float* samples, std::size_t count) = 0;
};

}  // namespace lumi::engine
