#pragma once

#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/Button.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <string>

namespace lumi::engine {

class PlayableDirector;

// One button clip's settings and state. While its clip plays it makes the button usable or
// not, points at it with a hand and shows a caption beside it; with a pause delay it holds the
// timeline, `pauseTimeDelay` seconds into the clip, until the user presses the button. Hand and
// caption stay while it waits; they go, and the button's usability comes back, when the clip
// ends, the timeline stops, or someone else pauses the timeline.
class UIButtonControllBehavior {
public:
    bool isInteractive = true;
    bool isShownHandPointer = false;
    glm::vec2 HandObjectPosition{0.0f};
    glm::vec3 HandObjectRotation{0.0f};
    bool isShownText = false;
    std::string descString;
    glm::vec2 TextPosition{0.0f};
    float pauseTimeDelay = 0.0f;  // 0: never pauses

    bool processFirstFrame = false;
    bool org_Interactive = true;
    Ref<Button> uiButton;
    Ref<GameObject> handObject;
    Ref<GameObject> textObject;
    bool isPassed = false;
    std::uint64_t pausedID = 0;
    double startTime = 0.0;

    // The clip began (its instance was made).
    void OnPlayableCreate();
    // Each frame of the clip while the timeline plays.
    void ProcessFrame(PlayableDirector& director, Button* button);
    void ButtonPressed(PlayableDirector& director);
    // The timeline paused: unless this clip paused it to wait, it cleans up.
    void OnBehaviourPause();
    // The clip ended or the timeline stopped.
    void OnPlayableDestroy();

    // The clip holds the timeline until its button is pressed.
    bool Waiting() const { return waiting_; }

private:
    void CleanUp();

    std::uint64_t clickToken_ = 0;  // the press listener on uiButton
    bool pausing_ = false;
    bool waiting_ = false;
};

}  // namespace lumi::engine
