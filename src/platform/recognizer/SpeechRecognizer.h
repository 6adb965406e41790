#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace lumi::platform {

// The speech recognizer as the app uses it. Every notification arrives on the main thread.
class SpeechRecognizer {
public:
    enum class Authorization { Authorized, Denied, NotDetermined, Restricted };

    // What the recognizer tells its user; unset ones are not called.
    struct Listener {
        std::function<void(Authorization)> authorizationStatus;
        std::function<void(bool available)> availabilityChanged;
        std::function<void(const std::string& text)> partialResult;
        // The sentence heard; empty when the recording ended without words.
        std::function<void(const std::string& text)> finalResult;
        std::function<void(const std::string& text)> errorDuringRecording;
        std::function<void(const std::string& text)> errorOnStart;
        std::function<void()> endOfSpeech;
    };

    virtual ~SpeechRecognizer() = default;
    virtual void SetDetectionLanguage(std::string_view language) = 0;
    virtual std::string DetectionLanguage() const = 0;

    // Whether this device can recognise speech at all (a microphone and a model).
    virtual bool ExistsOnDevice() const { return false; }
    // Why it cannot, when ExistsOnDevice is false.
    virtual std::string UnavailableReason() const { return "no speech recognizer"; }
    // Asks for authorisation; the answer arrives as authorizationStatus.
    virtual void RequestAccess() {}
    virtual bool IsRecording() const { return false; }
    // Listens until the speech ends (then finalResult) or StopIfRecording.
    virtual void StartRecording(bool /*partialResults*/) {}
    // Ends a recording without a result.
    virtual void StopIfRecording() {}

    void SetListener(Listener listener) { listener_ = std::move(listener); }
    const Listener& listener() const { return listener_; }

protected:
    Listener listener_;
};

}  // namespace lumi::platform
