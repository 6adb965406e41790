#pragma once

#include "engine/AudioSourceControllBehavior.h"
#include "engine/TimelineClip.h"

namespace lumi::engine {

// A clip of an audio-level track; clips may overlap and cross-fade through their ease times.
struct AudioSourceControlClip {
    TimelineClip timing;
    AudioSourceControllBehavior templateBehaviour;
};

}  // namespace lumi::engine
