/*
 * Remembers the detection language and logs it; recording calls keep the base class's defaults,
 * which do nothing.
 */
#include "platform/recognizer/LoggingSpeechRecognizer.h"

#include "engine/Log.h"

namespace lumi::platform {

void LoggingSpeechRecognizer::SetDetectionLanguage(std::string_view language) {
    language_ = std::string(language);
    engine::Log::Message("[recognizer] detection language " + language_);
}

}  // namespace lumi::platform
