/*
 * Turns pointer, touch, wheel, text and key calls into engine Input state and UI events on a
 * fixed-size screen. The mouse button takes the finger path under its own id, so one list of
 * pressed fingers decides what a press means. A lone finger drives the pointer, while a second one
 * cancels the press and starts a pinch. Text and editing keys go to Input first and then to the
 * focused field, and Escape looks for a panel to close.
 */
#include "app/VirtualScreen.h"

#include "core/FirstSceneController.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiTree.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace lumi {

using engine::EventSystem;
using engine::Input;
using engine::KeyCode;

namespace {

Input& EngineInput() { return engine::Engine::Current().GetInput(); }

// Scenes come and go; the event system that carries the pointer stays for the run.
EventSystem& Events() {
    if (EventSystem* events = EventSystem::current()) return *events;
    auto* object = engine::GameObject::Create("EventSystem");
    engine::Object::DontDestroyOnLoad(object);
    return *object->AddComponent<EventSystem>();
}

// std::clamp hands a NaN back unchanged, so a point has to pass this test before OntoScreen can
// bring it into range.
bool Finite(glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Both edges are included, so x can come out as exactly 1280, a value that Contains refuses.
glm::vec2 OntoScreen(glm::vec2 p) {
    return {std::clamp(p.x, 0.0f, static_cast<float>(VirtualScreen::kWidth)),
            std::clamp(p.y, 0.0f, static_cast<float>(VirtualScreen::kHeight))};
}

// The field typing goes to: the selected one, else the only field on screen.
engine::InputField* FocusedField() {
    // A selected field wins only while it is interactable; otherwise the search falls through to
    // the visible widgets.
    if (EventSystem* events = EventSystem::current())
        if (engine::GameObject* selected = events->currentSelectedGameObject())
            if (auto* field = selected->GetComponent<engine::InputField>(); field && field->IsInteractable())
                return field;
    engine::InputField* only = nullptr;
    for (const engine::UiTree::Widget& widget : engine::UiTree::VisibleWidgets()) {
        if (widget.kind != "InputField") continue;
        auto* field = widget.object->GetComponent<engine::InputField>();
        if (!field || !field->IsInteractable()) continue;
        if (only) return nullptr;  // two fields: the user has to choose
        only = field;
    }
    return only;
}

}  // namespace

VirtualScreen& VirtualScreen::Current() { return engine::Engine::Current().RunState<VirtualScreen>(); }

// The range is half open: 0 is inside and 1280 or 720 is outside. A NaN fails the comparisons and
// counts as outside.
bool VirtualScreen::Contains(glm::vec2 p) { return p.x >= 0.0f && p.y >= 0.0f && p.x < kWidth && p.y < kHeight; }

// The top-left corner (0, 0) becomes (-640, 360) and the centre (640, 360) becomes (0, 0).
glm::vec2 VirtualScreen::ToCanvas(glm::vec2 screen) { return {screen.x - kWidth * 0.5f, kHeight * 0.5f - screen.y}; }

engine::Rect VirtualScreen::ToScreen(const engine::Rect& canvas) {
    // With y up, the top edge is y + height. A canvas rectangle at (-640, 260) sized 200x100 has
    // its top at 360, so it lands at (0, 0) on the screen.
    return {canvas.x + kWidth * 0.5f, kHeight * 0.5f - (canvas.y + canvas.height), canvas.width, canvas.height};
}

std::optional<glm::vec2> VirtualScreen::FromWindow(glm::vec2 windowPixel, glm::ivec2 windowSize) {
    if (windowSize.x <= 0 || windowSize.y <= 0 || !Finite(windowPixel)) return std::nullopt;
    // The smaller ratio makes the whole screen fit. A 1920x1200 window gives min(1.5, 1.67) = 1.5,
    // which leaves bars of (0, 60), so pixel (960, 600) maps to (640, 360).
    const float scale = std::min(windowSize.x / static_cast<float>(kWidth), windowSize.y / static_cast<float>(kHeight));
    const glm::vec2 bars = (glm::vec2(windowSize) - glm::vec2(kWidth, kHeight) * scale) * 0.5f;
    const glm::vec2 point = (windowPixel - bars) / scale;
    if (point.x < 0.0f || point.y < 0.0f || point.x > kWidth || point.y > kHeight) return std::nullopt;
    return OntoScreen(point);
}

// The result points into fingers_, so it is good only until the next push_back or erase.
VirtualScreen::Finger* VirtualScreen::FindFinger(std::int64_t id) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; });
    return it == fingers_.end() ? nullptr : &*it;
}

float VirtualScreen::PinchDistance() const {
    // Zero doubles as "no pinch to measure", which FingerMove checks before it divides.
    if (fingers_.size() < 2) return 0.0f;
    const glm::vec2 d = fingers_[0].point - fingers_[1].point;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

void VirtualScreen::MouseButton(glm::vec2 point, bool down) {
    if (down)
        FingerDown(kMouseFinger, point);
    else
        FingerUp(kMouseFinger, point);
}

void VirtualScreen::MouseMove(glm::vec2 point) {
    if (!Finite(point)) return;
    if (FindFinger(kMouseFinger)) {
        FingerMove(kMouseFinger, point);
        return;
    }
    // Hovering must not move the pointer while a touch holds it.
    if (fingers_.empty()) EngineInput().SetPointer(OntoScreen(point), false);  // hovering
}

void VirtualScreen::FingerDown(std::int64_t id, glm::vec2 point) {
    // A press that is turned away here never enters the list, so later moves and releases with its
    // id do nothing.
    if (!Finite(point) || !Contains(point)) return;
    if (FindFinger(id)) FingerUp(id, point);  // a lost release: end the old touch first
    fingers_.push_back({id, point});
    EngineInput().SetTouch(id, point, Input::TouchPhase::Began);
    if (fingers_.size() == 1) {
        EngineInput().SetPointer(point, true);
        Events().PointerDown(ToCanvas(point));
    } else if (fingers_.size() == 2) {
        // A second finger makes the touch a pinch: the first one's press clicks nothing.
        Events().PointerCancel();
        pinchDistance_ = PinchDistance();
    }
}

void VirtualScreen::FingerMove(std::int64_t id, glm::vec2 point) {
    Finger* finger = FindFinger(id);
    if (!finger || !Finite(point)) return;
    point = OntoScreen(point);
    finger->point = point;
    EngineInput().SetTouch(id, point, Input::TouchPhase::Moved);
    if (fingers_.size() == 1) {
        EngineInput().SetPointer(point, true);
        Events().PointerMove(ToCanvas(point));
        return;
    }
    // A third finger is reported as a touch but does not affect the pinch.
    if (finger != &fingers_[0] && finger != &fingers_[1]) return;
    const float distance = PinchDistance();
    // Each move adds the ratio to the previous distance: going from 200 to 250 adds 1.25. If
    // either distance is zero the step is skipped, and the new distance becomes the next baseline.
    if (pinchDistance_ > 0.0f && distance > 0.0f) EngineInput().AddPinch(distance / pinchDistance_);
    pinchDistance_ = distance;
}

void VirtualScreen::FingerUp(std::int64_t id, glm::vec2 point) {
    Finger* finger = FindFinger(id);
    if (!finger) return;
    // A release always ends a known touch; with an unusable point it ends where the finger was
    // last seen.
    point = Finite(point) ? OntoScreen(point) : finger->point;
    // Read before the erase below changes the count.
    const bool wasPointer = fingers_.size() == 1;
    EngineInput().SetTouch(id, point, Input::TouchPhase::Ended);
    // The pointer's offset from data() is its index. After the erase it must not be used, so the
    // code below works from the copied point.
    fingers_.erase(fingers_.begin() + (finger - fingers_.data()));
    if (wasPointer) {
        EngineInput().SetPointer(point, false);
        Events().PointerUp(ToCanvas(point));
    } else if (fingers_.empty()) {
        EngineInput().SetPointer(point, false);
    }
    // The pinch goes on with the two fingers that are left, from where they are.
    pinchDistance_ = PinchDistance();
}

void VirtualScreen::Wheel(float notches) {
    if (!std::isfinite(notches) || notches == 0.0f) return;
    EngineInput().AddScroll(notches);
    // Two notches give 1.05 squared, about 1.10, and minus two give about 0.91, so opposite turns
    // cancel out.
    EngineInput().AddPinch(std::pow(kWheelPinchStep, notches));
}

void VirtualScreen::Text(std::string_view utf8) {
    EngineInput().AddText(utf8);
    if (engine::InputField* field = FocusedField()) field->TypeText(utf8);
}

void VirtualScreen::Key(KeyCode key, bool down) {
    if (key == KeyCode::Count || key == KeyCode::Mouse0) return;  // the pointer has its own path
    EngineInput().SetKey(key, down);
    // Releases only update Input; the field and panel actions below happen on the press.
    if (!down) return;
    if (key == KeyCode::Return) {
        if (engine::InputField* field = FocusedField()) field->Submit();
    } else if (key == KeyCode::Backspace) {
        if (engine::InputField* field = FocusedField()) field->TypeText("\b");
    } else if (key == KeyCode::Escape) {
        CloseTopPanel();
    }
}

void VirtualScreen::CloseTopPanel() {
    // A dialog in front takes the back key itself, and that press closes nothing else.
    if (FirstSceneController::IsDialogShowing()) return;
    // The panel drawn last that offers a way out takes it, through its own button, so it
    // closes as a click there would close it.
    const std::vector<engine::UiTree::Widget> widgets = engine::UiTree::VisibleWidgets();
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        if (it->kind != "Button" || (it->name != "CloseButton" && it->name != "CancelButton" && it->name != "CloseBonus"))
            continue;
        auto* button = it->object->GetComponent<engine::Button>();
        // A button that refuses the click is passed over for the next one further back. The first
        // success ends the search, so one press closes at most one panel, and the key is taken
        // only then.
        if (button && button->Click()) return FirstSceneController::TakeBackKey();
    }
}

}  // namespace lumi
