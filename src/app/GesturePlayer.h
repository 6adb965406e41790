#pragma once

#include "engine/Component.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <deque>
#include <vector>

namespace lumi {

// Plays injected gestures through the VirtualScreen frame by frame, as fingers would: every
// finger goes down at the start of its path before the next frame, moves along the path
// before each frame after it (evenly by length over the gesture's time, stopping for a
// frame at each inner point of the path that the time would pass over), and lifts before the
// frame after it reached the end. A tap (one point, no time) is thus a press and a release on
// consecutive frames. Gestures queued while one plays follow it, each starting a frame later.
class GesturePlayer : public engine::Component {
public:
    struct Track {
        std::int64_t fingerId = 0;
        std::vector<glm::vec2> path;  // at least one point, on the virtual screen
    };
    struct Gesture {
        std::vector<Track> tracks;
        float seconds = 0.0f;
    };

    // Queues the gesture on the run's player (made on first use, kept across scenes).
    static void Play(Gesture gesture);
    // True while no gesture plays or waits.
    static bool Idle();

    // Where a path is at `fraction` (0..1) of its length.
    static glm::vec2 PointAlong(const std::vector<glm::vec2>& path, float fraction);
    // Where the inner points of a path lie, as fractions (0..1) of its length.
    static std::vector<float> CornerFractions(const std::vector<glm::vec2>& path);

protected:
    void LateUpdate() override;

private:
    // Runs between frames: starts, moves or ends the gesture in front.
    void Tick();
    void Begin();

    std::deque<Gesture> queue_;
    bool playing_ = false;
    float elapsed_ = 0.0f;
    float reached_ = 0.0f;  // how far along the gesture has been played
};

}  // namespace lumi
