#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace lumi::platform {

// The speech recognizer as the app uses it; results arrive on the main thread.
class SpeechRecognizer {
public:
    virtual ~SpeechRecognizer() = default;
    virtual void SetDetectionLanguage(std::string_view language) = 0;
    virtual std::string DetectionLanguage() const = 0;
};

}  // namespace lumi::platform
