#pragma once

#include "platform/audio/AudioCapture.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace lumi::platform {

// The default recording device through SDL2. SDL's capture thread queues what it records
// (at most a few seconds, the oldest dropped beyond that); Read takes it.
class SdlAudioCapture : public AudioCapture {
public:
    explicit SdlAudioCapture(int sampleRate);
    ~SdlAudioCapture() override;
    SdlAudioCapture(const SdlAudioCapture&) = delete;
    SdlAudioCapture& operator=(const SdlAudioCapture&) = delete;

    std::optional<std::string> Problem() const override;
    int SampleRate() const override { return sampleRate_; }
    bool Start() override;
    void Stop() override;
    std::size_t Read(std::int16_t* out, std::size_t count, std::chrono::milliseconds wait) override;

private:
    static void Fill(void* self, std::uint8_t* stream, int bytes);

    int sampleRate_;
    std::uint32_t device_ = 0;
    bool subsystem_ = false;
    std::optional<std::string> problem_;
    mutable std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<std::int16_t> queue_;
};

}  // namespace lumi::platform
