#pragma once

#include "platform/speech/TextToSpeech.h"

#include <functional>
#include <vector>

namespace lumi::testing {

// Speech without a voice: each request becomes a tone lasting `secondsPerCharacter` per
// character of its text, delivered on the main thread at the next frame. Empty text gives
// empty audio, as a real backend gives for text it cannot voice. Cancelling drops nothing,
// like a result already on its way to the main thread.
class FakeTextToSpeech : public platform::TextToSpeech {
public:
    explicit FakeTextToSpeech(MainThreadPoster poster) : poster_(std::move(poster)) {}

    void Speak(platform::SpeechRequest request, SynthesisedHandler onSynthesised) override;
    void CancelPending() override {}  // keeps delivering, as a result already posted would
    platform::SpeechAudio Synthesise(const platform::SpeechRequest& request) override;

    double secondsPerCharacter = 0.05;
    std::vector<platform::SpeechRequest> requests;

private:
    MainThreadPoster poster_;
};

}  // namespace lumi::testing
