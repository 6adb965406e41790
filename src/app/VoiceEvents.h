#pragma once

#include <string>

namespace lumi {

// What voice input does, raised on the engine's events (printed as "[voice] …" lines).
struct VoiceListening {};
struct VoiceStopped {};
struct VoiceHeard {
    std::string text;
};
struct VoiceHeardNothing {};
struct VoiceError {
    std::string text;
};
struct VoiceNoMicrophone {
    std::string reason;
};
struct VoiceNotAllowed {};

}  // namespace lumi
