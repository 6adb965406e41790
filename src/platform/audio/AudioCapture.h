#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace lumi::platform {

// A microphone: mono 16-bit samples at the rate it was opened with. Start and Stop come from
// one thread (the recognizer's worker), Read from the same thread.
class AudioCapture {
public:
    virtual ~AudioCapture() = default;

    // Why this microphone cannot record, or none when it can.
    virtual std::optional<std::string> Problem() const = 0;
    virtual int SampleRate() const = 0;
    // Begins a recording (a file starts again from its beginning); false with Problem() set when
    // the device cannot start.
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    // Up to `count` samples recorded since the last Read, waiting at most `wait` for the first.
    virtual std::size_t Read(std::int16_t* out, std::size_t count, std::chrono::milliseconds wait) = 0;
};

}  // namespace lumi::platform
