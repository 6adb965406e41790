/*
 * Tests the enabled conditions in a fixed order against the live state of Lumi and the
 * application, and returns the first mismatch as a phrase describing what is the case now. An
 * empty string means that nothing stands in the way.
 */
#include "house/InteractiveCondition.h"

#include "avatar/AvatarActionController.h"
#include "avatar/AvatarMovementController.h"
#include "avatar/AvatarSpeechController.h"
#include "core/ApplicationManager.h"
#include "engine/Engine.h"
#include "house/EventManager.h"
#include "house/HouseSceneSearch.h"

namespace lumi {

namespace {

std::string OpenOrClosed(const char* what, bool open) { return std::string(what) + (open ? " is open" : " is closed"); }

}  // namespace

std::string InteractiveCondition::FailedCheck() const {
    auto* app = HouseSceneSearch::Existing<ApplicationManager>();
    if (isDependsOnAnimationState) {
        auto* action = HouseSceneSearch::Existing<AvatarActionController>();
        // Without a controller she counts as idle, so a condition asking for idle still passes.
        auto state = action ? action->currentAnimationState : character_animation_state::idle;
        if (state != triggable_state)
            return "Lumi's animation is " + CharacterAnimationStateName(state) + ", not " +
                   CharacterAnimationStateName(triggable_state);
    }
    if (isDependsChatWindow) {
        // A missing manager reads as closed: if the panel must be open, the answer is "the chat
        // panel is closed"; if it must be closed, the check passes.
        bool open = app && app->isAvatarChatting;
        if (open != chatWindowOpenState) return OpenOrClosed("the chat panel", open);
    }
    if (isDependsShopWindow) {
        bool open = app && app->isAvatarShoping;
        if (open != shopWindowOpenState) return OpenOrClosed("the wardrobe", open);
    }
    if (isDependsOnSpeaking) {
        auto* speech = HouseSceneSearch::Existing<AvatarSpeechController>();
        bool speaking = speech && speech->isAvatarSpeaking;
        if (speaking != speekingState) return speaking ? "Lumi is speaking" : "Lumi is not speaking";
    }
    if (isDependsOnMoving) {
        auto* movement = HouseSceneSearch::Existing<AvatarMovementController>();
        bool moving = movement && movement->isAvatarMoving;
        if (moving != movingState) return moving ? "Lumi is walking" : "Lumi is not walking";
    }
    // Unlike the other flags, this one switches its check on when false. Without an event manager
    // nothing counts as running.
    if (!isStartableWithOther) {
        auto* manager = HouseSceneSearch::Existing<EventManager>();
        if (manager && manager->IsDoingInteractive()) return "another event is running";
    }
    if (isDependsPuzzleWindow) {
        bool open = app && app->isAvatarPuzzle;
        if (open != puzzleWindowState) return OpenOrClosed("the puzzle", open);
    }
    return {};
}

}  // namespace lumi
