#pragma once

#include <string>

namespace lumi::engine {

// A timeline started playing, paused, resumed, was stopped or reached its end ("playing",
// "paused", "resumed", "stopped", "ended"); raised on the engine's event bus.
struct TimelineChanged {
    std::string name;
    std::string state;
};

}  // namespace lumi::engine
