#pragma once

#include "platform/speech/SpeechAudio.h"
#include "platform/speech/SpeechRequest.h"

#include <functional>

namespace lumi::platform {

// Text to speech as a service: text in, PCM and phoneme timing out. Playing the result is the
// mixer's job, so the speak-start and speak-complete notifications belong to whoever plays
// it (start and end of playback), not to synthesis.
class TextToSpeech {
public:
    // Hands a task to the main thread (the engine's main-thread queue). Called from the
    // backend's worker thread, so it must be safe to call from there.
    using MainThreadPoster = std::function<void(std::function<void()>)>;
    using SynthesisedHandler = std::function<void(SpeechAudio)>;

    virtual ~TextToSpeech() = default;

    // Synthesises off the main thread and calls `onSynthesised` on the main thread, once per
    // call and in call order, unless cancelled. Text that cannot be voiced gives empty audio,
    // still delivered, so a waiting caller always goes on.
    virtual void Speak(SpeechRequest request, SynthesisedHandler onSynthesised) = 0;
    // Drops every request not yet delivered: none of their handlers will run.
    virtual void CancelPending() = 0;

    // Synthesises on the calling thread (tools, tests, benchmarks).
    virtual SpeechAudio Synthesise(const SpeechRequest& request) = 0;
};

}  // namespace lumi::platform
