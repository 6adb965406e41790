#include "app/AvatarServices.h"

#include "engine/AudioMixer.h"
#include "engine/Log.h"
#include "platform/audio/NullAudioSink.h"
#include "platform/audio/SdlAudioSink.h"
#include "platform/audio/SpeechOutTap.h"
#include "platform/services/Services.h"
#include "platform/speech/EspeakTextToSpeech.h"

#include <exception>
#include <string>

namespace lumi {

namespace {
AvatarServices* current = nullptr;
}

AvatarServices::AvatarServices(const AppOptions& options, engine::Engine& engine) : previous_(current) {
    if (platform::Services::HasCurrent() && !platform::Services::Current().tts) {
        std::weak_ptr<engine::MainThreadQueue> queue = engine.MainThread();
        try {
            platform::Services::Current().tts = std::make_unique<platform::EspeakTextToSpeech>(
                [queue](std::function<void()> task) {
                    if (auto target = queue.lock()) target->Post(std::move(task));
                });
        } catch (const std::exception& error) {
            engine::Log::Error(std::string("Text to speech is off: ") + error.what());
        }
    }

    if (auto device = platform::SdlAudioSink::Open()) {
        hasDevice_ = true;
        sink_ = std::shared_ptr<engine::AudioSink>(std::move(device));
    } else {
        sink_ = std::make_shared<platform::NullAudioSink>();
    }
    if (!options.speechOut.empty()) {
        try {
            tap_ = std::make_shared<platform::SpeechOutTap>(options.speechOut);
        } catch (const std::exception& error) {
            engine::Log::Error(std::string("--speech-out is off: ") + error.what());
        }
    }
    engine::AudioMixer* mixer = engine::AudioMixer::Ensure();
    mixer->SetSink(sink_);
    if (tap_) mixer->SetTap(tap_);
    current = this;
}

AvatarServices::~AvatarServices() {
    if (engine::Engine::HasCurrent())
        if (auto* mixer = engine::AudioMixer::Current()) {
            if (mixer->sink() == sink_) mixer->SetSink(nullptr);
            if (tap_ && mixer->tap() == tap_) mixer->SetTap(nullptr);
        }
    if (current == this) current = previous_;
}

AvatarServices* AvatarServices::Current() { return current; }

}  // namespace lumi
