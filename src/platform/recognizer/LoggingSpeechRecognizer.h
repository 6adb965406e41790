#pragma once

#include "platform/recognizer/SpeechRecognizer.h"

namespace lumi::platform {

// Stands in for the recognizer until voice input arrives: logs what it is asked.
class LoggingSpeechRecognizer final : public SpeechRecognizer {
public:
    void SetDetectionLanguage(std::string_view language) override;
    std::string DetectionLanguage() const override { return language_; }

private:
    std::string language_;
};

}  // namespace lumi::platform
