#pragma once

#include <algorithm>

namespace lumi::engine {

// Where a clip sits on its track, in seconds of timeline time, and how it blends: its weight
// rises from 0 over `easeIn` after its start and falls to 0 over `easeOut` before its end, so
// two overlapping clips with matching ease times cross-fade.
struct TimelineClip {
    double start = 0.0;
    double duration = 0.0;
    double easeIn = 0.0;
    double easeOut = 0.0;

    double end() const { return start + duration; }
    bool Contains(double time) const { return time >= start && time < end(); }
    // 0 outside the clip, 1 in its middle.
    float WeightAt(double time) const {
        if (!Contains(time)) return 0.0f;
        double weight = 1.0;
        if (easeIn > 0.0) weight = std::min(weight, (time - start) / easeIn);
        if (easeOut > 0.0) weight = std::min(weight, (end() - time) / easeOut);
        return static_cast<float>(std::clamp(weight, 0.0, 1.0));
    }
};

}  // namespace lumi::engine
