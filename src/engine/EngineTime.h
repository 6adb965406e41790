#pragma once

#include <cstdint>

namespace lumi::engine {

// The clock as components read it; advanced only by Engine::Step.
struct EngineTime {
    double time = 0.0;       // scaled seconds since start
    float deltaTime = 0.0f;  // scaled seconds of this frame
    float unscaledDeltaTime = 0.0f;
    float timeScale = 1.0f;
    std::uint64_t frameCount = 0;
    double realtimeSinceStartup = 0.0;  // unscaled seconds since start
};

}  // namespace lumi::engine
