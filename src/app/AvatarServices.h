#pragma once

#include "app/AppOptions.h"
#include "engine/AudioSink.h"
#include "engine/AudioTap.h"
#include "engine/Engine.h"

#include <memory>

namespace lumi {

// The avatar's real backends, chosen once for the run: espeak-ng for speech (its results
// delivered through the engine's main-thread queue), the sound output (the SDL2 device when
// one opens, a null output otherwise) on the engine's mixer, and with --speech-out the tap
// that keeps every utterance and clip as a numbered WAV file.
//
// Construct after the engine and the services exist and before any scene loads; keep it
// until the engine shuts down. The speech backend goes into Services::Current().tts unless
// one is already installed there.
class AvatarServices {
public:
    AvatarServices(const AppOptions& options, engine::Engine& engine);
    ~AvatarServices();
    AvatarServices(const AvatarServices&) = delete;
    AvatarServices& operator=(const AvatarServices&) = delete;

    // The one in use, or null.
    static AvatarServices* Current();

    const std::shared_ptr<engine::AudioSink>& sink() const { return sink_; }
    const std::shared_ptr<engine::AudioTap>& tap() const { return tap_; }
    bool hasSoundDevice() const { return hasDevice_; }

private:
    std::shared_ptr<engine::AudioSink> sink_;
    std::shared_ptr<engine::AudioTap> tap_;
    bool hasDevice_ = false;
    AvatarServices* previous_ = nullptr;
};

}  // namespace lumi
