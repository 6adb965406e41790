#pragma once

#include <string>
#include <vector>

namespace lumi::engine {

// One animation clip of a character's animation set: its length and the events it calls at
// given clip times (the clip's way of telling game code where it is).
struct AnimationClipInfo {
    struct Event {
        float time = 0.0f;         // seconds from the clip's start, within [0, length]
        std::string functionName;  // the receiver's operation to call
        int intParameter = 0;
        std::string stringParameter;
    };

    std::string name;
    float length = 0.0f;        // seconds, positive
    std::vector<Event> events;  // in time order
};

}  // namespace lumi::engine
