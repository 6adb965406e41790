#pragma once

namespace lumi {

// Where a house event is in its run.
enum class InteractiveStage { none = 0, moving = 1, acting = 2, finalizing = 3 };

inline const char* InteractiveStageName(InteractiveStage stage) {
    switch (stage) {
        case InteractiveStage::moving:
            return "moving";
        case InteractiveStage::acting:
            return "acting";
        case InteractiveStage::finalizing:
            return "finalizing";
        case InteractiveStage::none:
            break;
    }
    return "none";
}

}  // namespace lumi
