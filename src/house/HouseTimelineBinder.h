#pragma once

#include <string>

namespace lumi::engine {
class PlayableDirector;
}

namespace lumi {

// Binds a house timeline to the house when it starts: each track to the scene object it names
// (a warning for one the house lacks; that track then does nothing) and each sound to Lumi's
// phrase clips.
class HouseTimelineBinder {
public:
    static void Bind(engine::PlayableDirector& director);
};

}  // namespace lumi
