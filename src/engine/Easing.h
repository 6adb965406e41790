#pragma once

namespace lumi::engine {

// The usual easing curves, named as tween libraries name them.
enum class EaseType {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// Maps a tween's progress to its eased progress.
class Easing {
public:
    // t is clamped to [0, 1] (NaN counts as 0); every curve gives exactly 0 at 0 and 1 at 1.
    // Back and elastic overshoot in between. Throws std::invalid_argument for a value that is
    // not an EaseType.
    static float Evaluate(EaseType type, float t);
};

}  // namespace lumi::engine
