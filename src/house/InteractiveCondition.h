#pragma once

#include "avatar/CharacterAnimationState.h"

#include <string>

namespace lumi {

// Further conditions of a house event's start, all off by default.
class InteractiveCondition {
public:
    bool isDependsOnAnimationState = false;
    character_animation_state triggable_state = character_animation_state::idle;
    bool isDependsChatWindow = false;
    bool chatWindowOpenState = false;
    bool isDependsShopWindow = false;
    bool shopWindowOpenState = false;
    bool isDependsPuzzleWindow = false;
    bool puzzleWindowState = false;
    bool isDependsOnSpeaking = false;
    bool speekingState = false;
    bool isDependsOnMoving = false;
    bool movingState = false;
    bool isStartableWithOther = false;

    bool isTriggerable() const { return FailedCheck().empty(); }
    // The first check that fails, in words ("the chat panel is open"); empty when all hold.
    std::string FailedCheck() const;
};

}  // namespace lumi
