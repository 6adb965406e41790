/*
 * Turns text into 16 kHz samples: espeak-ng passes its output to a callback, which appends it to
 * the buffer that Speak is filling. The constructor has to set up the library, callback and voice
 * before Speak can use them.
 */
#include "SyntheticVoice.h"

#include "platform/audio/Resampler.h"

#include <espeak-ng/speak_lib.h>

#include <stdexcept>

namespace {

// Set while Speak runs and null otherwise. It is shared by the whole process, so calls to Speak
// must not overlap.
std::vector<std::int16_t>* collecting = nullptr;

int Collect(short* samples, int count, espeak_EVENT*) {
    if (samples && collecting) collecting->insert(collecting->end(), samples, samples + count);
    // Zero tells espeak-ng to carry on; one would stop the synthesis.
    return 0;
}

}  // namespace

SyntheticVoice::SyntheticVoice() {
    sampleRate_ = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
    if (sampleRate_ <= 0) throw std::runtime_error("espeak-ng did not start");
    espeak_SetSynthCallback(Collect);
    if (espeak_SetVoiceByName("en-us") != EE_OK) throw std::runtime_error("espeak-ng has no en-us voice");
}

std::vector<std::int16_t> SyntheticVoice::Speak(const std::string& text, int rate, int wordGap) {
    espeak_SetParameter(espeakRATE, rate, 0);
    espeak_SetParameter(espeakWORDGAP, wordGap, 0);
    std::vector<std::int16_t> audio(static_cast<std::size_t>(sampleRate_ / 4), 0);
    collecting = &audio;
    // The size counts the terminating zero too.
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    espeak_Synchronize();
    collecting = nullptr;
    audio.insert(audio.end(), static_cast<std::size_t>(sampleRate_ / 4), 0);
    return lumi::platform::Resampler::Convert(audio, sampleRate_, 16000);
}
