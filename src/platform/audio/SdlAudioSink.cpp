#include "platform/audio/SdlAudioSink.h"

#include "engine/Log.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace lumi::platform {

std::unique_ptr<SdlAudioSink> SdlAudioSink::Open(int sampleRate, double bufferSeconds) {
    if (sampleRate <= 0 || !(bufferSeconds > 0.0) || !std::isfinite(bufferSeconds)) {
        engine::Log::Error("Audio output not opened: rate " + std::to_string(sampleRate) + " and buffer " +
                           std::to_string(bufferSeconds) + " s must be positive");
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::Log::Message(std::string("No audio device (") + SDL_GetError() + "), sound is not played");
        return nullptr;
    }
    // At least one device period, at most ten seconds of audio.
    const double seconds = std::clamp(bufferSeconds, 0.05, 10.0);
    const auto capacity = static_cast<std::size_t>(std::ceil(seconds * sampleRate));
    std::unique_ptr<SdlAudioSink> sink(new SdlAudioSink(sampleRate, capacity));

    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    wanted.callback = &SdlAudioSink::Fill;
    wanted.userdata = sink.get();
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts rate, format and channels for us, so the mixer's rate
    // is the one asked for.
    sink->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (sink->device_ == 0) {
        engine::Log::Message(std::string("No audio device (") + SDL_GetError() + "), sound is not played");
        sink.reset();  // its destructor quits the subsystem
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    sink->driver_ = driver ? driver : "";
    SDL_PauseAudioDevice(sink->device_, 0);
    return sink;
}

SdlAudioSink::SdlAudioSink(int sampleRate, std::size_t capacity) : sampleRate_(sampleRate), queue_(capacity) {}

SdlAudioSink::~SdlAudioSink() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for the device thread to leave Fill
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioSink::Write(const float* samples, std::size_t count) { queue_.Write(samples, count); }

void SdlAudioSink::Fill(void* self, std::uint8_t* stream, int bytes) {
    auto* sink = static_cast<SdlAudioSink*>(self);
    const auto count = static_cast<std::size_t>(std::max(bytes, 0)) / sizeof(float);
    sink->played_ += sink->queue_.Read(reinterpret_cast<float*>(stream), count);
}

}  // namespace lumi::platform
