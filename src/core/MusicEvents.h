#pragma once

#include <string>

namespace lumi {

// Raised by Music on the engine's events when a track starts sounding (printed "[music] NAME").
struct MusicStarted {
    std::string name;
};

// Raised when the music that was sounding stops (printed "[music] stopped").
struct MusicStopped {};

}  // namespace lumi
