/*
 * Installs the speech and sound backends on construction and takes the sound ones off the mixer
 * again on destruction. The constructor fills the speech slot if it is empty, picks a sink, builds
 * the optional tap, then hands sink and tap to the mixer and makes itself the current instance.
 * Speech or a tap that fails to start is logged and left out, and a null sink replaces a missing
 * device, so the app runs on. Each instance remembers the one before it, so nested ones must be
 * destroyed in reverse order.
 */
#include "app/AvatarServices.h"

#include "engine/AudioMixer.h"
#include "engine/Log.h"
#include "platform/audio/NullAudioSink.h"
#include "platform/audio/SdlAudioSink.h"

#include <cstdlib>
#include <filesystem>
#include "platform/audio/SpeechOutTap.h"
#include "platform/services/Services.h"
#include "platform/speech/EspeakTextToSpeech.h"

#include <exception>
#include <string>

namespace lumi {

namespace {
AvatarServices* current = nullptr;
}

namespace {
// Without sound cards, a sound server or an explicit SDL driver, opening a device only fills
// stderr with ALSA's complaints before failing.
bool SoundSystemPresent() {
    namespace fs = std::filesystem;
    // Passed to the filesystem calls so that a path that cannot be read counts as absent instead
    // of throwing.
    std::error_code ec;
    if (const char* driver = std::getenv("SDL_AUDIODRIVER"); driver && *driver) return true;
    if (const char* pulse = std::getenv("PULSE_SERVER"); pulse && *pulse) return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        fs::path dir(runtime);
        if (fs::exists(dir / "pulse" / "native", ec) || fs::exists(dir / "pipewire-0", ec)) return true;
    }
    if (fs::is_directory("/dev/snd", ec))
        for (const auto& entry : fs::directory_iterator("/dev/snd", ec))
            if (entry.path().filename().string().rfind("pcm", 0) == 0) return true;
    return false;
}
}  // namespace

AvatarServices::AvatarServices(const AppOptions& options, engine::Engine& engine) : previous_(current) {
    if (platform::Services::HasCurrent() && !platform::Services::Current().tts) {
        try {
            platform::Services::Current().tts = std::make_unique<platform::EspeakTextToSpeech>(
                engine::MainThreadQueue::PosterFor(engine.MainThread()));
        } catch (const std::exception& error) {
            engine::Log::Error(std::string("Text to speech is off: ") + error.what());
        }
    }

    if (!SoundSystemPresent()) {
        engine::Log::Message("No sound system on this machine: sound is not played");
        sink_ = std::make_shared<platform::NullAudioSink>();
    } else if (auto device = platform::SdlAudioSink::Open()) {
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
            // Removes only what this instance installed: a sink or tap set by someone else since
            // then stays.
            if (mixer->sink() == sink_) mixer->SetSink(nullptr);
            if (tap_ && mixer->tap() == tap_) mixer->SetTap(nullptr);
        }
    // An instance that is no longer the current one leaves the pointer alone.
    if (current == this) current = previous_;
}

AvatarServices* AvatarServices::Current() { return current; }

}  // namespace lumi
