#pragma once

#include "platform/speech/AudioBuffer.h"

#include <cstddef>
#include <string>
#include <vector>

namespace lumi::platform {

// Synthesised speech with the timing that drives the lip sync. Positions are sample indices
// into `audio`, ascending and never past its end.
struct SpeechAudio {
    struct Phoneme {
        std::size_t samplePosition = 0;
        std::string phoneme;  // the backend's phoneme mnemonic, "_" and "_:" are pauses
    };
    struct Word {
        std::size_t samplePosition = 0;
        std::size_t textPosition = 0;  // in characters (code points) from the start of the text
        std::size_t textLength = 0;    // in characters
    };

    AudioBuffer audio;
    std::vector<Phoneme> phonemes;
    std::vector<Word> words;
};

}  // namespace lumi::platform
