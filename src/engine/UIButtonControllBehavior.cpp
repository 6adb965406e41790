/*
 * Runs one button clip: the first frame that has a button subscribes to it and builds the hand and
 * caption, each frame sets its usability and may pause the director, and CleanUp undoes the
 * set-up. processFirstFrame marks that there is something to undo. isPassed outlives CleanUp, so a
 * button already pressed does not hold the timeline again within the same instance. The press
 * listener captures this, so an instance must keep its address while it is set up.
 */
#include "engine/UIButtonControllBehavior.h"

#include "engine/Engine.h"
#include "engine/PlayableDirector.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

namespace lumi::engine {

void UIButtonControllBehavior::OnPlayableCreate() {
    startTime = Engine::Current().Time().time;
    isPassed = false;
}

void UIButtonControllBehavior::ProcessFrame(PlayableDirector& director, Button* button) {
    if (!button) return;
    if (!processFirstFrame) {
        uiButton = button;
        clickToken_ = button->onClick.Subscribe([this, &director] { ButtonPressed(director); });
        // Saved before the clip's own setting is written below, since CleanUp restores this value.
        org_Interactive = button->interactable;
        auto* parent = button->gameObject()->GetComponent<RectTransform>();
        if (isShownHandPointer) {
            auto* hand = RectTransform::Create("HandPointer", parent);
            hand->anchoredPosition = HandObjectPosition;
            hand->sizeDelta = {48.0f, 48.0f};
            hand->transform().localScale = glm::vec3(1.0f);
            // HandObjectRotation holds degrees per axis, while the glm quaternion is built from
            // radians.
            hand->transform().localRotation = glm::quat(glm::radians(HandObjectRotation));
            auto* image = hand->gameObject()->AddComponent<Image>();
            image->sprite = "HandPointer";
            image->color = {1.0f, 0.85f, 0.7f, 1.0f};
            image->raycastTarget = false;  // the press goes to the button under it
            handObject = hand->gameObject();
        }
        if (isShownText) {
            auto* panel = RectTransform::Create("TextPanelRect", parent);
            panel->anchoredPosition = TextPosition;
            panel->sizeDelta = {320.0f, 60.0f};
            panel->transform().localScale = glm::vec3(1.0f);
            auto* backdrop = panel->gameObject()->AddComponent<Image>();
            backdrop->color = {0.15f, 0.1f, 0.25f, 0.85f};
            backdrop->raycastTarget = false;
            auto* label = RectTransform::Create("Text", panel);
            label->sizeDelta = {300.0f, 50.0f};
            auto* text = label->gameObject()->AddComponent<Text>();
            text->text = descString;
            text->fontSize = 20;
            text->raycastTarget = false;
            textObject = panel->gameObject();
        }
        processFirstFrame = true;
        // The delay counts from this frame. After an outside pause has cleaned up, the next frame
        // sets up again and the delay starts over.
        startTime = Engine::Current().Time().time;
    }
    button->interactable = isInteractive;
    // The test is strict: with a delay of 2 and a start at 10, the first frame later than 12
    // pauses. A press before then sets isPassed and the clip plays through.
    if (pauseTimeDelay > 0.0f && !isPassed && !waiting_ && Engine::Current().Time().time - startTime > pauseTimeDelay) {
        pausedID = Engine::Current().Time().frameCount;
        // Pausing can reach OnBehaviourPause on this same instance; the flag makes it return
        // there.
        pausing_ = true;
        director.Pause();
        pausing_ = false;
        // Read back from the director, so the clip waits only if the pause took hold.
        waiting_ = director.state() == PlayableDirector::PlayState::Paused;
        if (waiting_) director.waitingForButton.Invoke(button->gameObject()->name, isShownText ? descString : "");
    }
}

void UIButtonControllBehavior::ButtonPressed(PlayableDirector& director) {
    isPassed = true;
    if (waiting_) {
        // Both flags are settled before Resume, so a frame run from inside it would not pause
        // again.
        waiting_ = false;
        director.Resume();
    }
}

void UIButtonControllBehavior::OnBehaviourPause() {
    if (pausing_) return;  // its own wait keeps hand and caption showing
    CleanUp();
}

void UIButtonControllBehavior::OnPlayableDestroy() { CleanUp(); }

// A second call finds processFirstFrame false and stops early, so a pause followed by a stop
// restores and destroys once.
void UIButtonControllBehavior::CleanUp() {
    waiting_ = false;
    if (!processFirstFrame) return;
    if (Button* button = uiButton.Get()) {
        button->interactable = org_Interactive;
        button->onClick.Unsubscribe(clickToken_);
    }
    clickToken_ = 0;
    if (GameObject* hand = handObject.Get()) Object::Destroy(hand);
    if (GameObject* text = textObject.Get()) Object::Destroy(text);
    handObject.Reset();
    textObject.Reset();
    processFirstFrame = false;
}

}  // namespace lumi::engine
