#pragma once

#include <string>

namespace lumi {

// What Lumi visibly or audibly does, raised on the engine's event bus as it happens.

// Her synthesised voice starts playing `text`.
struct SpeechStarted {
    std::string text;
};
// The speech (or clip) has ended; she is silent again.
struct SpeechEnded {};
// A recorded phrase clip starts.
struct ClipStarted {
    std::string name;
};
// A known animation state is queued on a layer.
struct AnimationStarted {
    std::string name;
    int layer = 0;
};
// A known emote (face morph) is set for a while.
struct EmoteStarted {
    std::string name;
    float value = 0;
    float seconds = 0;
};
// The aura colour and the wind around her change.
struct MoodChanged {
    int r = 0, g = 0, b = 0, a = 0;
    float windForce = 0;
    float windTime = 0;
};
// She starts walking to a floor point (the asked one, or the nearest reachable).
struct WalkStarted {
    float x = 0;
    float z = 0;
};
// The asked point cannot be reached: she walks to the nearest point that can, at x, z
// (raised just before its WalkStarted).
struct WalkClamped {
    float x = 0;
    float z = 0;
};
// A walk has ended where she now stands (a walk stopped or replaced on the way raises none).
struct WalkArrived {
    float x = 0;
    float z = 0;
};

}  // namespace lumi
