#pragma once

#include <string>

namespace lumi::engine {

// One state of a character's animation state machine: which clip it plays on which layer,
// and how.
struct AnimationStateInfo {
    std::string name;  // unique within its layer
    int layer = 0;
    std::string clip;  // name of an AnimationClipInfo of the same set
    bool loop = false;
    float speed = 1.0f;  // playback rate; clip time advances by speed x engine time
};

}  // namespace lumi::engine
