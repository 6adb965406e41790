/*
 * Answers each request with a 220 Hz tone sized by its text. Speak records the request,
 * synthesises at once and posts only the delivery.
 */
#include "support/FakeTextToSpeech.h"

#include <cmath>
#include <memory>

namespace lumi::testing {

void FakeTextToSpeech::Speak(platform::SpeechRequest request, SynthesisedHandler onSynthesised) {
    requests.push_back(request);
    auto audio = std::make_shared<platform::SpeechAudio>(Synthesise(request));
    // The shared pointer keeps the closure copyable while the audio is still moved into the
    // handler.
    poster_([audio, handler = std::move(onSynthesised)] { handler(std::move(*audio)); });
}

platform::SpeechAudio FakeTextToSpeech::Synthesise(const platform::SpeechRequest& request) {
    platform::SpeechAudio speech;
    const int rate = 22050;
    // Five characters at 0.05 s give 5512.5, cut to 5512 samples.
    auto count = static_cast<std::size_t>(request.text.size() * secondsPerCharacter * rate);
    speech.audio.sampleRate = rate;
    speech.audio.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        speech.audio.samples[i] = static_cast<std::int16_t>(12000 * std::sin(2.0 * 3.14159265 * 220.0 * i / rate));
    if (count > 0) speech.phonemes.push_back({0, "a"});
    return speech;
}

}  // namespace lumi::testing
