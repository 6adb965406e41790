/*
 * Holds sound as float or 16-bit samples in the form it was given and converts only when a sample
 * is read, so callers of SampleAt need not know which form a clip has.
 */
#include "engine/AudioClip.h"

#include <stdexcept>
#include <utility>

namespace lumi::engine {

namespace {
int CheckedRate(int sampleRate, const std::string& name) {
    if (sampleRate <= 0)
        throw std::invalid_argument("Audio clip '" + name + "' needs a positive sample rate, not " +
                                    std::to_string(sampleRate));
    return sampleRate;
}
}  // namespace

// The initialisers depend on the members' declaration order: the rate check names the clip through
// name_, since `name` is already moved from, and count_ is read before `samples` is moved into
// data_.
AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)),
      sampleRate_(CheckedRate(sampleRate, name_)),
      count_(samples.size()),
      data_(std::make_shared<const std::vector<float>>(std::move(samples))) {}

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<std::int16_t> samples)
    : name_(std::move(name)),
      sampleRate_(CheckedRate(sampleRate, name_)),
      count_(samples.size()),
      data_(std::make_shared<const std::vector<std::int16_t>>(std::move(samples))) {}

std::shared_ptr<const AudioClip> AudioClip::FromFloat(std::string name, int sampleRate, std::vector<float> samples) {
    return std::make_shared<const AudioClip>(std::move(name), sampleRate, std::move(samples));
}

std::shared_ptr<const AudioClip> AudioClip::FromInt16(std::string name, int sampleRate,
                                                      std::vector<std::int16_t> samples) {
    return std::make_shared<const AudioClip>(std::move(name), sampleRate, std::move(samples));
}

float AudioClip::SampleAt(std::size_t index) const {
    if (index >= count_) return 0.0f;
    // Float samples come back as stored, without clamping.
    if (const auto* f = std::get_if<std::shared_ptr<const std::vector<float>>>(&data_)) return (**f)[index];
    // -32768 gives exactly -1, while 32767 gives about 0.99997.
    return static_cast<float>((*std::get<std::shared_ptr<const std::vector<std::int16_t>>>(data_))[index]) / 32768.0f;
}

}  // namespace lumi::engine
