#pragma once

#include <string>

namespace lumi {

// What happens in the house world that the user sees: her gaze, the ladybugs, the cat and the
// camera's views. Raised on the engine's event bus; the terminal prints each as one line.

// She looks at `target` for `seconds`.
struct LookStarted {
    std::string target;
    float seconds = 0.0f;
};
// She looks around idly again.
struct LookIdle {};

struct BugSpawned {
    std::string name, spot;
};
struct BugLanded {
    std::string name, spot;
};
struct BugTookOff {
    std::string name;
};
struct BugCaught {
    std::string name;
    int gems = 0;
    int count = 0;  // catches in this day window, this one included
    int cap = 0;
};
struct BugGone {
    std::string name;
};

struct CatAction {
    std::string state;
};
struct CatAsksCaress {};
struct CatWalking {};

// The camera leaves for a view; it has arrived when the fade ends.
struct CameraMoving {
    std::string view;
};
struct CameraArrived {
    std::string view;
};

// The house data file could not be read: the house does not open.
struct HouseLoadFailed {
    std::string reason;
};

}  // namespace lumi
