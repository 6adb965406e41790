/*
 * Turns microphone audio into text on one worker thread and hands the results to the main thread
 * through the poster. StartRecording moves generation_ on and leaves the new number in requested_;
 * Work picks it up, Listen records until the utterance ends, and Deliver posts each result tagged
 * with that number. A stop moves generation_ on again, so the listening loop and results already
 * queued find their number out of date and give up. requested_, partials_ and quit_ are shared
 * under lock_, while recording_ belongs to the main thread.
 */
#include "platform/recognizer/PocketSphinxRecognizer.h"

#include "engine/Log.h"

#include <chrono>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace lumi::platform {

using engine::Log;

PocketSphinxRecognizer::PocketSphinxRecognizer(std::unique_ptr<AudioCapture> capture, SphinxDecoder::Model model,
                                               engine::MainThreadQueue::Poster post, Limits limits)
    : capture_(std::move(capture)), model_(std::move(model)), post_(std::move(post)), limits_(limits) {
    if (!capture_)
        unavailable_ = "no microphone";
    else if (auto problem = capture_->Problem())
        unavailable_ = *problem;
    else if (capture_->SampleRate() != SphinxDecoder::kSampleRate)
        unavailable_ = "the microphone does not record at 16 kHz";
    else
        unavailable_ = SphinxDecoder::MissingPart(model_);
    // The thread starts only when nothing was found missing, so ExistsOnDevice being true also
    // means there is a worker to serve requests.
    if (unavailable_.empty()) worker_ = std::thread([this] { Work(); });
}

PocketSphinxRecognizer::~PocketSphinxRecognizer() {
    // Posted callbacks hold their own reference to alive_, so one that runs after this object is
    // gone reads false and returns before touching a member. Moving generation_ on makes a running
    // Listen leave its loop, which join has to wait for.
    alive_->store(false);
    {
        std::lock_guard guard(lock_);
        quit_ = true;
        generation_.fetch_add(1);
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void PocketSphinxRecognizer::SetDetectionLanguage(std::string_view language) {
    language_ = std::string(language);
    Log::Message("[recognizer] detection language " + language_);
}

void PocketSphinxRecognizer::RequestAccess() {
    // The permission itself is the app's stored setting; the recognizer only needs a device.
    const Authorization status = ExistsOnDevice() ? Authorization::Authorized : Authorization::Restricted;
    auto alive = alive_;
    post_([this, alive, status] {
        if (*alive && listener_.authorizationStatus) listener_.authorizationStatus(status);
    });
}

void PocketSphinxRecognizer::StartRecording(bool partialResults) {
    if (recording_) return;
    if (!ExistsOnDevice()) {
        const std::string reason = unavailable_;
        auto alive = alive_;
        post_([this, alive, reason] {
            if (*alive && listener_.errorOnStart) listener_.errorOnStart(reason);
        });
        return;
    }
    recording_ = true;
    {
        std::lock_guard guard(lock_);
        // fetch_add returns the old value: with generation_ at 4, both it and requested_ become 5.
        // The first recording gets 1, which leaves 0 to mean that nothing is requested.
        requested_ = generation_.fetch_add(1) + 1;
        partials_ = partialResults;
    }
    wake_.notify_all();
}

void PocketSphinxRecognizer::StopIfRecording() {
    if (!recording_) return;
    recording_ = false;
    {
        // A start the worker has not picked up yet lapses too, because requested_ no longer equals
        // generation_.
        std::lock_guard guard(lock_);
        generation_.fetch_add(1);  // the worker sees it between chunks and drops the utterance
    }
    wake_.notify_all();
}

void PocketSphinxRecognizer::Deliver(std::uint64_t generation, std::function<void()> deliver, bool ends) {
    auto alive = alive_;
    post_([this, alive, generation, deliver = std::move(deliver), ends] {
        // Checked when the callback runs, not when it is queued, so a stop in between still drops
        // the result. alive must come first, since Cancelled reads a member.
        if (!*alive || Cancelled(generation)) return;
        // Cleared before the callback so that the listener can call StartRecording from inside it;
        // while the flag is set that call returns at once.
        if (ends) recording_ = false;
        deliver();
    });
}

void PocketSphinxRecognizer::DeliverError(std::uint64_t generation,
                                          std::function<void(const std::string&)> Listener::*which,
                                          const std::string& text) {
    Deliver(
        generation,
        [this, which, text] {
            if (listener_.*which) (listener_.*which)(text);
        },
        true);
}

void PocketSphinxRecognizer::Work() {
    std::optional<SphinxDecoder> decoder;
    for (;;) {
        std::uint64_t generation = 0;
        bool partials = false;
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [this] { return quit_ || (requested_ != 0 && requested_ == generation_.load()); });
            if (quit_) return;
            generation = requested_;
            partials = partials_;
            requested_ = 0;
        }
        // The model is loaded on the first request and kept for later ones. A failed load leaves
        // decoder empty, so the next request tries again.
        if (!decoder) {
            try {
                decoder.emplace(model_);
            } catch (const std::exception& error) {
                DeliverError(generation, &Listener::errorOnStart, error.what());
                continue;
            }
        }
        try {
            Listen(*decoder, generation, partials);
        } catch (const std::exception& error) {
            // A throw from the decoder can skip Listen's own Stop, so the microphone is stopped
            // here. An utterance left open is closed by the next StartUtterance.
            capture_->Stop();
            DeliverError(generation, &Listener::errorDuringRecording, error.what());
        }
    }
}

void PocketSphinxRecognizer::Listen(SphinxDecoder& decoder, std::uint64_t generation, bool partials) {
    if (!capture_->Start()) {
        DeliverError(generation, &Listener::errorOnStart,
                     capture_->Problem().value_or("the microphone could not start"));
        return;
    }
    decoder.StartUtterance();
    const int rate = capture_->SampleRate();
    std::vector<std::int16_t> chunk(static_cast<std::size_t>(rate / 10));
    std::vector<std::int16_t> recorded;
    std::uint64_t heard = 0;  // samples
    bool speechSeen = false;
    std::string lastPartial;
    for (;;) {
        if (Cancelled(generation)) {
            capture_->Stop();
            decoder.EndUtterance();
            return;
        }
        const std::size_t count = capture_->Read(chunk.data(), chunk.size(), std::chrono::milliseconds(100));
        decoder.Process(chunk.data(), count);
        recorded.insert(recorded.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
        heard += count;
        // Time is counted in samples received, not by the clock: 128000 samples at 16 kHz make 8
        // s.
        const double seconds = static_cast<double>(heard) / rate;
        const bool inSpeech = decoder.InSpeech();
        if (inSpeech) speechSeen = true;
        if (partials && speechSeen) {
            std::string partial = decoder.Partial();
            if (partial != lastPartial) {
                lastPartial = partial;
                Deliver(
                    generation,
                    [this, partial] {
                        if (listener_.partialResult) listener_.partialResult(partial);
                    },
                    false);
            }
        }
        const bool ended = speechSeen && !inSpeech;
        // With the default limits, silence from the start ends at 8 s, while a voice first heard
        // at 7 s may go on until 15 s. Both limits count from the start of the recording, not from
        // the first word.
        if (ended || seconds >= limits_.utteranceSeconds || (!speechSeen && seconds >= limits_.noSpeechSeconds)) {
            capture_->Stop();
            decoder.EndUtterance();
            // The live pass normalises with running estimates that lag on a short first
            // utterance; decoding the whole recording again normalises over all of it.
            std::string text = speechSeen ? decoder.Decode(recorded) : std::string();
            Deliver(
                generation,
                [this, text, speechSeen] {
                    if (speechSeen && listener_.endOfSpeech) listener_.endOfSpeech();
                    if (listener_.finalResult) listener_.finalResult(text);
                },
                true);
            return;
        }
    }
}

}  // namespace lumi::platform
