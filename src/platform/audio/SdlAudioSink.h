#pragma once

#include "engine/AudioSink.h"
#include "platform/audio/AudioRingBuffer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace lumi::platform {

// The sound device through SDL2. The mixer's Write only queues samples; SDL's device thread
// copies them out, and plays silence when the queue runs dry. The queue holds a bounded time
// of audio and drops the oldest beyond it, so the main thread never waits on the device.
class SdlAudioSink : public engine::AudioSink {
public:
    // Opens the default output device (honouring SDL_AUDIODRIVER). Null, with one log line,
    // when there is no usable device: the caller then picks the null output.
    static std::unique_ptr<SdlAudioSink> Open(int sampleRate = 48000, double bufferSeconds = 0.5);
    ~SdlAudioSink() override;
    SdlAudioSink(const SdlAudioSink&) = delete;
    SdlAudioSink& operator=(const SdlAudioSink&) = delete;

    // The rate asked for; SDL converts to whatever the device runs at.
    int SampleRate() const override { return sampleRate_; }
    void Write(const float* samples, std::size_t count) override;

    const std::string& DriverName() const { return driver_; }
    std::size_t BufferedSamples() const { return queue_.Size(); }
    std::uint64_t DroppedSamples() const { return queue_.DroppedSamples(); }
    std::uint64_t UnderrunSamples() const { return queue_.UnderrunSamples(); }
    // Samples the device thread has taken from the queue.
    std::uint64_t PlayedSamples() const { return played_.load(); }

private:
    SdlAudioSink(int sampleRate, std::size_t capacity);
    static void Fill(void* self, std::uint8_t* stream, int bytes);

    int sampleRate_;
    std::string driver_;
    AudioRingBuffer queue_;
    std::uint32_t device_ = 0;
    std::atomic<std::uint64_t> played_{0};  // advanced by the device thread
};

}  // namespace lumi::platform
