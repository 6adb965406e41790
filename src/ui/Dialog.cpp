/*
 * Carries a dialog from showing to destruction. Show and Close only start an animation by setting
 * its kind and clock; Update advances it and, when hiding ends, destroys the object, after which
 * OnDestroy sends the last event. `isShowing` already turns false when closing begins, while the
 * object may live on for the hiding time.
 */
#include "ui/Dialog.h"

#include "core/MenuEvents.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace lumi {

void Dialog::Show() {
    gameObject()->SetActive(true);
    // Shown with or without an animation: a dialog that is showing can always be closed.
    isShowing = true;
    if (IsIdle()) {
        animation_ = Animation::Showing;
        animationTime_ = 0.0f;
        SetScale(0.9f);
    }
    onDialogOpened.Invoke(*this);
}

void Dialog::Close() {
    // A second Close, or one on a dialog put away by Hide, does nothing, so the closed event is
    // not repeated.
    if (!isShowing) return;
    isShowing = false;
    if (hidingSeconds > 0.0f) {
        animation_ = Animation::Hiding;
        animationTime_ = 0.0f;
    } else {
        engine::Object::Destroy(gameObject());
    }
    onDialogClosed.Invoke(*this);
}

void Dialog::Hide() {
    gameObject()->SetActive(false);
    isShowing = false;
}

void Dialog::Update() {
    if (animation_ == Animation::None) return;
    animationTime_ += engine::Engine::Current().Time().deltaTime;
    if (animation_ == Animation::Showing) {
        // After 0.075 of the 0.15 seconds t is 0.5 and the scale 0.95.
        const float t = std::min(1.0f, animationTime_ / kShowSeconds);
        SetScale(0.9f + 0.1f * t);
        if (t >= 1.0f) animation_ = Animation::None;
        return;
    }
    // The floor avoids a division by zero if hidingSeconds is set to 0 while hiding runs.
    const float t = std::min(1.0f, animationTime_ / std::max(hidingSeconds, 1e-3f));
    SetScale(1.0f - 0.1f * t);
    if (t >= 1.0f) {
        animation_ = Animation::None;
        engine::Object::Destroy(gameObject());
    }
}

void Dialog::SetScale(float scale) {
    transform().localScale = glm::vec3(scale * baseScale_, scale * baseScale_, 1.0f);
}

void Dialog::Place(glm::vec2 offset, float scale) {
    if (auto* box = gameObject()->GetComponent<engine::RectTransform>()) box->anchoredPosition = offset;
    // Recovers the animation's own factor, so that placing a dialog midway does not make it jump:
    // x scale 0.95 on base 1 gives 0.95, and a new base of 2 then gives 1.9.
    const float now = baseScale_ != 0.0f ? transform().localScale.x / baseScale_ : 1.0f;
    baseScale_ = scale;
    SetScale(now);
}

void Dialog::OnDestroy() {
    onDialogCompleteClosed.Invoke();
    OnDialogCompleteClosed();
}

void Dialog::PlayButton() { engine::Engine::Current().Events().Raise(ButtonSoundRequested{}); }

void Dialog::SetTitle(const std::string& text) {
    if (auto* t = title.Get()) t->text = text;
}

void Dialog::SetMessage(const std::string& text) {
    if (auto* m = message.Get()) m->text = text;
}

void Dialog::AddButton(const std::string& name, engine::Button* button) {
    buttons_[name] = button;
    // The name is captured by copy because clicks come after this call has returned.
    clicks_.push_back(button->onClick.Connect([this, name] { OnButton(name); }));
}

bool Dialog::Press(const std::string& name) {
    auto found = buttons_.find(name);
    return found != buttons_.end() && found->second && found->second->Click();
}

std::vector<std::string> Dialog::ButtonNames() const {
    std::vector<std::string> names;
    // Names come out in the map's sorted order, without buttons that are gone.
    for (const auto& [name, button] : buttons_)
        if (button) names.push_back(name);
    return names;
}

void Dialog::OnButton(const std::string& name) {
    if (name != "close") return;
    onButtonCloseClicked.Invoke();
    PlayButton();
    Close();
}

}  // namespace lumi
