#pragma once

#include "engine/AnimationStateInfo.h"

namespace lumi::engine {

// Where one animator layer is: the state it plays (or fades into), how far its clip has run,
// and the cross-fade from the state it is leaving, if one is under way.
struct AnimatorLayerState {
    const AnimationStateInfo* state = nullptr;
    double stateTime = 0.0;  // seconds of clip time since the state began, not wrapped
    // True until the state has advanced once, so events at its starting time still fire.
    bool fresh = true;
    float weight = 1.0f;

    const AnimationStateInfo* fromState = nullptr;  // none when no cross-fade runs
    double fromTime = 0.0;
    double transitionDuration = 0.0;  // seconds of engine time (scaled by the animator speed)
    double transitionElapsed = 0.0;

    bool InTransition() const { return fromState != nullptr; }
};

}  // namespace lumi::engine
