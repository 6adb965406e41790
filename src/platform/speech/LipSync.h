#pragma once

#include "platform/speech/AudioBuffer.h"
#include "platform/speech/MouthMorphs.h"
#include "platform/speech/SpeechAudio.h"

#include <cstddef>
#include <vector>

namespace lumi::platform {

// Mouth movement for what is being played, stepped with engine time so that it stays with
// the mixer and tests can step it. Speech gives its phonemes the shape (visemes) and the
// audio envelope the size of the opening; a phrase clip has no phonemes and opens with the
// envelope alone.
class LipSync {
public:
    // Time the mouth takes to get most of the way to a new shape.
    static constexpr float smoothingSeconds = 0.04f;
    // Loudness is measured over blocks of this length.
    static constexpr double envelopeBlockSeconds = 0.01;

    void Play(const SpeechAudio& speech);
    void Play(const AudioBuffer& clip);
    // Ends playback at once; the mouth goes to rest.
    void Stop();
    // dt in seconds of engine time; negative or non-finite steps are ignored.
    void Advance(float dt);

    // Talking while the playback position is inside the played audio.
    bool IsTalking() const { return playing_ && position_ < length_; }
    const MouthMorphs& Morphs() const { return morphs_; }
    double Position() const { return position_; }
    double Length() const { return length_; }

private:
    void Start(const AudioBuffer& audio);
    MouthMorphs Target() const;
    float EnvelopeAt(double seconds) const;

    std::vector<SpeechAudio::Phoneme> phonemes_;
    std::vector<float> envelope_;    // per block, 0..1 of the loudest block
    std::size_t envelopeBlock_ = 1;  // samples per envelope block
    int sampleRate_ = 0;
    double position_ = 0.0;
    double length_ = 0.0;
    bool playing_ = false;
    MouthMorphs morphs_;
};

}  // namespace lumi::platform
