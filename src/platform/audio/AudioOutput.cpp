/*
 * Looks for signs of a sound system before trying to open a device, and falls back to a silent
 * sink, so the caller gets a sink either way. hasDevice tells which one it is.
 */
#include "platform/audio/AudioOutput.h"

#include "engine/Log.h"
#include "platform/audio/NullAudioSink.h"
#include "platform/audio/SdlAudioSink.h"

#include <cstdlib>
#include <filesystem>

namespace lumi::platform {

bool AudioOutput::SoundSystemPresent() {
    // Without one, opening a device only fills stderr with ALSA's complaints before failing.
    namespace fs = std::filesystem;
    // With an error code, a missing or unreadable path counts as absent instead of throwing.
    std::error_code ec;
    // A driver named in the environment is taken at its word.
    if (const char* driver = std::getenv("SDL_AUDIODRIVER"); driver && *driver) return true;
    if (const char* pulse = std::getenv("PULSE_SERVER"); pulse && *pulse) return true;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        fs::path dir(runtime);
        if (fs::exists(dir / "pulse" / "native", ec) || fs::exists(dir / "pipewire-0", ec)) return true;
    }
    // The directory alone is not enough: an entry beginning with "pcm" must be there.
    if (fs::is_directory("/dev/snd", ec))
        for (const auto& entry : fs::directory_iterator("/dev/snd", ec))
            if (entry.path().filename().string().rfind("pcm", 0) == 0) return true;
    return false;
}

std::shared_ptr<engine::AudioSink> AudioOutput::Open(bool& hasDevice) {
    hasDevice = false;
    if (!SoundSystemPresent()) {
        engine::Log::Message("No sound system on this machine: sound is not played");
        return std::make_shared<NullAudioSink>();
    }
    // The device may still fail to open; hasDevice then stays false.
    if (auto device = SdlAudioSink::Open()) {
        hasDevice = true;
        return std::shared_ptr<engine::AudioSink>(std::move(device));
    }
    return std::make_shared<NullAudioSink>();
}

}  // namespace lumi::platform
