/*
 * Plays a decoded sound file as if it were being recorded live. The constructor loads and
 * resamples the whole file; Start marks a time, and Read hands out only as many samples as the
 * clock says have passed since then, with delivered_ as its position. Stop just clears the flag
 * that Read checks first.
 */
#include "platform/audio/MicFileCapture.h"

#include "platform/audio/Resampler.h"
#include "platform/speech/WavFile.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>

namespace lumi::platform {

std::optional<std::string> MicFileCapture::Check(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return file.string() + " does not exist";
    if (std::filesystem::is_directory(file, error)) return file.string() + " is a directory";
    try {
        const AudioBuffer audio = WavFile::Read(file);
        if (audio.sampleRate <= 0) return file.string() + " has no sample rate";
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

MicFileCapture::MicFileCapture(const std::filesystem::path& file, int sampleRate) : sampleRate_(sampleRate) {
    if (sampleRate <= 0) throw std::invalid_argument("microphone rate must be positive");
    if (auto problem = Check(file)) throw std::runtime_error("--mic-file: " + *problem);
    AudioBuffer audio = WavFile::Read(file);
    samples_ = Resampler::Convert(audio.samples, audio.sampleRate, sampleRate);
}

bool MicFileCapture::Start() {
    recording_ = true;
    started_ = Clock::now();
    delivered_ = 0;
    return true;
}

void MicFileCapture::Stop() { recording_ = false; }

std::size_t MicFileCapture::Read(std::int16_t* out, std::size_t count, std::chrono::milliseconds wait) {
    if (!recording_ || count == 0) return 0;
    const auto deadline = Clock::now() + wait;
    for (;;) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - started_).count();
        // Counted from Start rather than from the last call, so rounding does not build up. At
        // 16000 Hz, 0.25 s gives 4000 due; with 3200 delivered and a count of 512, this call takes
        // 512 and leaves 288.
        const auto due = static_cast<std::uint64_t>(elapsed * sampleRate_);
        if (due > delivered_) {
            const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(due - delivered_, count));
            for (std::size_t i = 0; i < take; ++i) {
                const std::uint64_t at = delivered_ + i;
                // Past the end of the file delivered_ keeps counting, so silence is paced like
                // sound.
                out[i] = at < samples_.size() ? samples_[static_cast<std::size_t>(at)] : 0;
            }
            delivered_ += take;
            return take;
        }
        // Tested after the samples, so a wait of zero still returns what is already due.
        if (Clock::now() >= deadline) return 0;
        // The next sample is due within one sample period; wake a little later so reads are chunky.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace lumi::platform
