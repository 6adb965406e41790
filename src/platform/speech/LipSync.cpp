/*
 * Turns a played buffer into mouth weights that follow the playback position. Start resets all
 * state and measures the loudness envelope once; each Advance then moves the position, asks Target
 * for the shape at that point and eases the current weights towards it. Once the position reaches
 * the end or Stop is called, the target is the rest shape.
 */
#include "platform/speech/LipSync.h"

#include <algorithm>
#include <cmath>

namespace lumi::platform {

void LipSync::Play(const SpeechAudio& speech) {
    Start(speech.audio);
    // Must follow Start, which clears the phonemes of the previous playback.
    phonemes_ = speech.phonemes;
}

void LipSync::Play(const AudioBuffer& clip) { Start(clip); }

void LipSync::Start(const AudioBuffer& audio) {
    phonemes_.clear();
    envelope_.clear();
    sampleRate_ = audio.sampleRate > 0 ? audio.sampleRate : 0;
    position_ = 0.0;
    length_ = audio.DurationSeconds();
    playing_ = true;
    morphs_ = MouthMorphs{};
    if (sampleRate_ == 0 || audio.Empty()) return;

    // At 22,050 Hz a block is 220 samples (220.5 truncated). The minimum of 1 keeps the loop below
    // advancing at rates under 100 Hz.
    const std::size_t block = envelopeBlock_ =
        std::max<std::size_t>(1, static_cast<std::size_t>(sampleRate_ * envelopeBlockSeconds));
    float loudest = 0.0f;
    for (std::size_t begin = 0; begin < audio.samples.size(); begin += block) {
        const std::size_t end = std::min(begin + block, audio.samples.size());
        double sum = 0.0;
        for (std::size_t i = begin; i < end; ++i) {
            const double v = audio.samples[i] / 32768.0;
            sum += v * v;
        }
        const float rms = static_cast<float>(std::sqrt(sum / (end - begin)));
        envelope_.push_back(rms);
        loudest = std::max(loudest, rms);
    }
    // Relative to the loudest block, so quiet and loud voices move the mouth alike; a silent
    // buffer keeps it shut.
    for (float& e : envelope_) e = loudest > 0.0f ? e / loudest : 0.0f;
}

void LipSync::Stop() {
    playing_ = false;
    morphs_ = MouthMorphs{};
}

void LipSync::Advance(float dt) {
    if (!std::isfinite(dt) || dt < 0.0f) return;
    if (playing_) position_ = std::min(position_ + dt, length_);
    const MouthMorphs target = Target();
    // Exponential easing makes the result independent of how time is cut into steps: for a fixed
    // target, one step of 0.04 s covers about 63% of the gap, as do two of 0.02 s.
    const float k = 1.0f - std::exp(-dt / smoothingSeconds);
    auto approach = [k](float& value, float goal) {
        value += (goal - value) * k;
        // Easing only nears zero, so tiny remainders are snapped to let the mouth come fully to
        // rest.
        if (std::fabs(value) < 1e-4f && goal == 0.0f) value = 0.0f;
    };
    approach(morphs_.open, target.open);
    approach(morphs_.wide, target.wide);
    approach(morphs_.round, target.round);
    approach(morphs_.closed, target.closed);
    approach(morphs_.fv, target.fv);
}

MouthMorphs LipSync::Target() const {
    if (!IsTalking()) return MouthMorphs{};
    const float envelope = EnvelopeAt(position_);
    MouthMorphs target;
    if (phonemes_.empty()) {
        target.open = envelope;
        return target;
    }
    const auto sample = static_cast<std::size_t>(position_ * sampleRate_);
    // Finds the first phoneme starting after this sample; the one before it is sounding. With
    // starts at 0 and 500, sample 300 gives the first. This relies on ascending positions.
    auto next = std::upper_bound(phonemes_.begin(), phonemes_.end(), sample,
                                 [](std::size_t s, const SpeechAudio::Phoneme& p) { return s < p.samplePosition; });
    if (next == phonemes_.begin()) return target;  // before the first phoneme
    target = MouthMorphs::ForPhoneme(std::prev(next)->phoneme);
    target.open *= envelope;
    return target;
}

float LipSync::EnvelopeAt(double seconds) const {
    if (envelope_.empty()) return 0.0f;
    const auto index = static_cast<std::size_t>(seconds * sampleRate_) / envelopeBlock_;
    return envelope_[std::min(index, envelope_.size() - 1)];
}

}  // namespace lumi::platform
