#pragma once

namespace lumi::engine {

// What one audio-level clip contributes: the volume it asks of the bound output at full weight.
struct AudioSourceControllBehavior {
    float AudioSourceVolume = 1.0f;
};

}  // namespace lumi::engine
