#pragma once

#include <optional>

namespace lumi {

// The user's graphics quality choice (settings panel, `/quality`): a level, or none for the
// automatic choice from the device rating. Raised on the engine's event bus; the quality
// service stores it and applies it in the same frame.
struct QualityChosen {
    std::optional<int> level;
};

}  // namespace lumi
