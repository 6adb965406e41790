#pragma once

#include "engine/SerialWorker.h"
#include "platform/speech/SpeechAudio.h"
#include "platform/speech/SpeechRequest.h"
#include "platform/speech/TextToSpeech.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace lumi::platform {

// espeak-ng through libespeak-ng, synthesised to memory at 22,050 Hz with word and phoneme
// events. espeak-ng keeps process-wide state, so every instance shares one lock around it;
// each instance has one worker thread for Speak.
//
// Destruction: requests still queued are dropped (their handlers never run); the one being
// synthesised finishes and is posted, then the worker is joined.
class EspeakTextToSpeech final : public TextToSpeech {
public:
    // Longer text is cut (with a warning) so that a huge reply cannot tie up the worker:
    // 4 KB is about four minutes of speech.
    static constexpr std::size_t maxTextBytes = 4096;

    // Throws std::runtime_error when espeak-ng cannot start (no voice data).
    explicit EspeakTextToSpeech(MainThreadPoster poster);
    ~EspeakTextToSpeech() override;
    EspeakTextToSpeech(const EspeakTextToSpeech&) = delete;
    EspeakTextToSpeech& operator=(const EspeakTextToSpeech&) = delete;

    void Speak(SpeechRequest request, SynthesisedHandler onSynthesised) override;
    void CancelPending() override;
    SpeechAudio Synthesise(const SpeechRequest& request) override;

    int SampleRate() const { return sampleRate_; }

    // The avatar's factors on espeak-ng's scales (clamped; NaN counts as the normal 1.0).
    static int EspeakRate(float rate);
    static int EspeakPitch(float pitch);
    static int EspeakVolume(float volume);
    // What is handed to espeak-ng: control characters blanked (one for one, so word
    // positions still index the caller's text) and cut to maxTextBytes on a UTF-8 boundary.
    static std::string PrepareText(std::string_view text);

private:
    void Run(const SpeechRequest& request, SynthesisedHandler onSynthesised, std::uint64_t generation);

    MainThreadPoster poster_;
    int sampleRate_ = 0;

    // Bumped by CancelPending; a posted result whose generation is stale is dropped on the
    // main thread. Shared so a posted task never touches a destroyed backend.
    std::shared_ptr<std::atomic<std::uint64_t>> generation_;
    // Makes a request's generation and its place in the queue one step against CancelPending.
    std::mutex cancelLock_;
    engine::SerialWorker worker_;  // last: its thread stops before the rest goes
};

}  // namespace lumi::platform
