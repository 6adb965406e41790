#pragma once

#include <cstdint>
#include <string>
#include <vector>

// espeak-ng's US English voice, speaking into memory at the recognizer's 16 kHz, with a quarter
// second of room before and after as a microphone records it. One per process (espeak-ng keeps
// one global synthesiser).
class SyntheticVoice {
public:
    // Throws std::runtime_error when espeak-ng or its en-us voice is missing.
    SyntheticVoice();
    // `rate` in words a minute, `wordGap` in units of 10 ms.
    std::vector<std::int16_t> Speak(const std::string& text, int rate, int wordGap);

private:
    int sampleRate_ = 0;
};
