#pragma once

#include <string>

namespace lumi::platform {

// One thing to say. The factors are the avatar's (1.0 is the voice's normal); each backend
// maps them onto its own ranges.
struct SpeechRequest {
    std::string text;
    std::string voice = "en";  // backend voice name; an unknown one falls back to the default
    float rate = 1.0f;
    float pitch = 1.0f;
    float volume = 1.0f;
    bool markup = true;  // text may hold speech markup (SSML)
};

}  // namespace lumi::platform
