#include "platform/services/Services.h"

#include "engine/AudioSink.h"
#include "engine/AudioTap.h"
#include "platform/net/HttpClient.h"
#include "platform/net/TcpClient.h"
#include "platform/prefs/DevicePrefs.h"
#include "platform/push/PushService.h"
#include "platform/recognizer/SpeechRecognizer.h"
#include "platform/savedgames/SavedGames.h"
#include "platform/speech/TextToSpeech.h"
#include "platform/store/PlayerDataStore.h"

#include <stdexcept>

namespace lumi::platform {

namespace {
Services* current = nullptr;
}

Services::Services() = default;

Services::~Services() {
    if (current == this) current = nullptr;
    // Network workers may still deliver; stop them first. The store writes through the
    // prefs: drop it before them.
    tts.reset();
    tcp.reset();
    http.reset();
    store.reset();
}

Services& Services::Current() {
    if (!current) throw std::logic_error("no platform services are installed");
    return *current;
}

bool Services::HasCurrent() { return current != nullptr; }

void Services::SetCurrent(Services* services) { current = services; }

}  // namespace lumi::platform
