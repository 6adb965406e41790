/*
 * Records from the default device through SDL. The constructor opens the device, Start unpauses
 * it, and SDL's audio thread then calls Fill, which appends to a queue that Read empties. Both
 * threads share that queue under lock_, and arrived_ wakes a waiting Read. A failure to open is
 * kept in problem_ rather than thrown, and Start then returns false.
 */
#include "platform/audio/SdlAudioCapture.h"

#include "platform/audio/AudioOutput.h"

#include <SDL.h>

#include <algorithm>

namespace lumi::platform {

namespace {
constexpr std::size_t kMaxQueuedSeconds = 5;
}

SdlAudioCapture::SdlAudioCapture(int sampleRate) : sampleRate_(sampleRate) {
    if (!AudioOutput::SoundSystemPresent()) {
        problem_ = "no sound system on this machine";
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        problem_ = std::string("audio could not start (") + SDL_GetError() + ")";
        return;
    }
    subsystem_ = true;
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    wanted.callback = &SdlAudioCapture::Fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // The final 0 allows no changes to the wanted format, so Fill can rely on mono 16-bit samples
    // at sampleRate_. SDL opens the device paused.
    device_ = SDL_OpenAudioDevice(nullptr, 1, &wanted, &obtained, 0);
    if (device_ == 0) problem_ = std::string("capture could not open (") + SDL_GetError() + ")";
}

SdlAudioCapture::~SdlAudioCapture() {
    // Closing comes first because it ends the callbacks, which use this object's queue and lock.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::optional<std::string> SdlAudioCapture::Problem() const { return problem_; }

bool SdlAudioCapture::Start() {
    if (device_ == 0) return false;
    {
        std::lock_guard guard(lock_);
        // Emptied before unpausing, so a new recording does not begin with samples left from the
        // last one.
        queue_.clear();
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioCapture::Stop() {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
}

std::size_t SdlAudioCapture::Read(std::int16_t* out, std::size_t count, std::chrono::milliseconds wait) {
    std::unique_lock guard(lock_);
    arrived_.wait_for(guard, wait, [this] { return !queue_.empty(); });
    // Whatever has arrived is returned without waiting for the full count; after a timeout that is
    // 0.
    const std::size_t take = std::min(count, queue_.size());
    std::copy_n(queue_.begin(), take, out);
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(take));
    return take;
}

void SdlAudioCapture::Fill(void* self, std::uint8_t* stream, int bytes) {
    auto* capture = static_cast<SdlAudioCapture*>(self);
    const auto* samples = reinterpret_cast<const std::int16_t*>(stream);
    const auto count = static_cast<std::size_t>(std::max(bytes, 0)) / sizeof(std::int16_t);
    {
        std::lock_guard guard(capture->lock_);
        capture->queue_.insert(capture->queue_.end(), samples, samples + count);
        // At 16000 Hz the limit is 80000 samples.
        const std::size_t limit = kMaxQueuedSeconds * static_cast<std::size_t>(capture->sampleRate_);
        if (capture->queue_.size() > limit)
            capture->queue_.erase(
                capture->queue_.begin(),
                capture->queue_.begin() + static_cast<std::ptrdiff_t>(capture->queue_.size() - limit));
    }
    capture->arrived_.notify_one();
}

}  // namespace lumi::platform
