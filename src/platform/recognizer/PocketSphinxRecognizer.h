#pragma once

#include "engine/MainThreadQueue.h"
#include "platform/audio/AudioCapture.h"
#include "platform/recognizer/SpeechRecognizer.h"
#include "platform/recognizer/SphinxDecoder.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace lumi::platform {

// Voice input with PocketSphinx. Recording and decoding run on a worker thread that reads the
// microphone in 100 ms chunks; the decoder's voice detector ends the utterance once speech has
// been followed by silence, and the final result is a second pass over the whole recording. Results reach the listener
// on the main thread. Authorisation is the app's own stored setting, so RequestAccess answers at once.
class PocketSphinxRecognizer final : public SpeechRecognizer {
public:
    struct Limits {
        double noSpeechSeconds = 8.0;    // listening without hearing a voice ends with nothing heard
        double utteranceSeconds = 15.0;  // the longest utterance
    };

    // `capture` may be null (no microphone). The model is loaded on the worker.
    PocketSphinxRecognizer(std::unique_ptr<AudioCapture> capture, SphinxDecoder::Model model,
                           engine::MainThreadQueue::Poster post, Limits limits);
    PocketSphinxRecognizer(std::unique_ptr<AudioCapture> capture, SphinxDecoder::Model model,
                           engine::MainThreadQueue::Poster post)
        : PocketSphinxRecognizer(std::move(capture), std::move(model), std::move(post), Limits{}) {}
    ~PocketSphinxRecognizer() override;

    void SetDetectionLanguage(std::string_view language) override;
    std::string DetectionLanguage() const override { return language_; }

    bool ExistsOnDevice() const override { return unavailable_.empty(); }
    std::string UnavailableReason() const override { return unavailable_; }
    void RequestAccess() override;
    bool IsRecording() const override { return recording_; }
    void StartRecording(bool partialResults) override;
    void StopIfRecording() override;

private:
    void Work();
    void Listen(SphinxDecoder& decoder, std::uint64_t generation, bool partials);
    bool Cancelled(std::uint64_t generation) const { return generation_.load() != generation; }
    // Runs `deliver` on the main thread unless the recording it belongs to was stopped meanwhile.
    void Deliver(std::uint64_t generation, std::function<void()> deliver, bool ends);
    // An error of the recording `generation` to one of the listener's error notifications.
    void DeliverError(std::uint64_t generation, std::function<void(const std::string&)> Listener::*which,
                      const std::string& text);

    std::unique_ptr<AudioCapture> capture_;
    SphinxDecoder::Model model_;
    engine::MainThreadQueue::Poster post_;
    Limits limits_;
    std::string language_;
    std::string unavailable_;
    bool recording_ = false;  // main thread's view

    std::mutex lock_;
    std::condition_variable wake_;
    std::atomic<std::uint64_t> generation_{0};  // each start and stop moves it on
    std::uint64_t requested_ = 0;               // the generation asked to record (under lock_)
    bool partials_ = false;
    bool quit_ = false;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::thread worker_;
};

}  // namespace lumi::platform
