#pragma once

#include "house/HouseEventsReader.h"

namespace lumi::engine {
class Scene;
}

namespace lumi {

// Puts the house events into a built house scene: the event manager with its events, the
// remarks on objects, the conversation groups, the jack-in-the-box, the action bar on the house
// UI root ("TopRoot") and the tutorial. Scene objects are referred to by name and found when
// the house starts.
class HouseEventsBuilder {
public:
    // Reads the house data file; a fault in its house-event part is logged as an error naming
    // file and key and raised as a notice, and the house opens without its events.
    static void Build(engine::Scene& scene);
    static void Build(engine::Scene& scene, const HouseEventsReader::Sections& sections);
};

}  // namespace lumi
