#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace lumi::engine {

// A named mono sound. Samples are immutable and shared, so clips are cheap to hand around
// and the mixer can read them while they are referenced anywhere else.
class AudioClip {
public:
    // Throws std::invalid_argument when the rate is not positive.
    AudioClip(std::string name, int sampleRate, std::vector<float> samples);
    AudioClip(std::string name, int sampleRate, std::vector<std::int16_t> samples);

    static std::shared_ptr<const AudioClip> FromFloat(std::string name, int sampleRate, std::vector<float> samples);
    static std::shared_ptr<const AudioClip> FromInt16(std::string name, int sampleRate,
                                                      std::vector<std::int16_t> samples);

    const std::string& name() const { return name_; }
    int frequency() const { return sampleRate_; }
    std::size_t samples() const { return count_; }
    double length() const { return static_cast<double>(count_) / sampleRate_; }

    // Sample `index` as -1..1 of full scale (int16 divided by 32768); 0 past the end.
    float SampleAt(std::size_t index) const;

private:
    std::string name_;
    int sampleRate_;
    std::size_t count_ = 0;
    std::variant<std::shared_ptr<const std::vector<float>>, std::shared_ptr<const std::vector<std::int16_t>>> data_;
};

}  // namespace lumi::engine
