#pragma once

#include "engine/TimelineClip.h"
#include "engine/UIButtonControllBehavior.h"

namespace lumi::engine {

// A clip of a button track (no blending): its timing and the settings each play copies.
struct UIButtonClip {
    TimelineClip timing;
    UIButtonControllBehavior templateBehaviour;
};

}  // namespace lumi::engine
