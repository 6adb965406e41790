/*
 * Moves 16-bit mono audio between memory and sound files through libsndfile. Both directions hold
 * the open handle in a unique_ptr, so a throw midway still closes it, and failures become
 * exceptions that carry the path. Writing passes the samples through unchanged; reading goes
 * through float, scales to 16 bits and then averages the channels.
 */
#include "platform/speech/WavFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumi::platform {

namespace {

struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

std::runtime_error Failure(const std::filesystem::path& path, const std::string& what) {
    return std::runtime_error("WAV file " + path.string() + ": " + what);
}

}  // namespace

void WavFile::Write(const std::filesystem::path& path, const AudioBuffer& audio) {
    if (audio.sampleRate <= 0) throw Failure(path, "invalid sample rate " + std::to_string(audio.sampleRate));
    SF_INFO info{};
    info.samplerate = audio.sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file) throw Failure(path, sf_strerror(nullptr));
    const auto count = static_cast<sf_count_t>(audio.samples.size());
    if (sf_write_short(file.get(), audio.samples.data(), count) != count) throw Failure(path, sf_strerror(file.get()));
    // Closed by hand on success because the deleter drops sf_close's result. release() gives up
    // the handle first, so it is not closed twice.
    if (sf_close(file.release()) != 0) throw Failure(path, "could not be closed");
}

AudioBuffer WavFile::Read(const std::filesystem::path& path) {
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) throw Failure(path, sf_strerror(nullptr));
    if (info.channels <= 0 || info.samplerate <= 0) throw Failure(path, "no audio");
    // Read as float and scaled here: libsndfile's own float-to-short read truncates a float
    // file's -1..1 samples to silence.
    std::vector<float> floats(static_cast<std::size_t>(info.frames) * info.channels);
    // Counts frames, not single samples; fewer than info.frames may arrive, so the sizes below
    // follow `read`.
    const sf_count_t read = sf_readf_float(file.get(), floats.data(), info.frames);
    if (read < 0) throw Failure(path, sf_strerror(file.get()));
    std::vector<std::int16_t> interleaved(static_cast<std::size_t>(read) * info.channels);
    // 1.0 scales to 32768, one above the 16-bit maximum, and is clamped to 32767; -1.0 fits
    // exactly as -32768.
    for (std::size_t i = 0; i < interleaved.size(); ++i)
        interleaved[i] = static_cast<std::int16_t>(std::clamp(std::lround(floats[i] * 32768.0f), -32768L, 32767L));

    AudioBuffer audio;
    audio.sampleRate = info.samplerate;
    if (info.channels == 1) {
        audio.samples = std::move(interleaved);
        return audio;
    }
    audio.samples.reserve(static_cast<std::size_t>(read));
    for (std::size_t frame = 0; frame < static_cast<std::size_t>(read); ++frame) {
        // Summed as int because 16 bits would overflow: 30000 and 20000 make 50000, averaged to
        // 25000.
        int sum = 0;
        for (int c = 0; c < info.channels; ++c) sum += interleaved[frame * info.channels + c];
        audio.samples.push_back(static_cast<std::int16_t>(sum / info.channels));
    }
    return audio;
}

}  // namespace lumi::platform
