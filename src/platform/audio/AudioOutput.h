#pragma once

#include "engine/AudioSink.h"

#include <memory>

namespace lumi::platform {

// Picks the sound output of a run: the SDL2 device when this machine has a sound system and
// a device opens, a null output (rendered and dropped) otherwise.
class AudioOutput {
public:
    // Never null; `hasDevice` tells whether a real device opened.
    static std::shared_ptr<engine::AudioSink> Open(bool& hasDevice);
    // A sound card, a sound server or an explicit SDL driver is there to try.
    static bool SoundSystemPresent();
};

}  // namespace lumi::platform
