#pragma once

#include <string>

namespace lumi {

// Asks the music player for a track by name (a house event's track, `/music play`, a screen's
// own music); an empty name stops the music. Raised on the engine's event bus, so whoever wants
// music needs no link to the player.
struct MusicRequested {
    std::string name;
};

}  // namespace lumi
