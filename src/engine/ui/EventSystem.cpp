/*
 * Turns pointer points into clicks, selection and scroll drags. A point is tested against the
 * graphics of the root canvases, and the topmost hit is then followed up its parents to the
 * control that acts. PointerDown records the click target, the pressed control and the scroll
 * view; PointerMove may turn the press into a drag; PointerUp ends the drag or clicks, then clears
 * the record. These are held as Refs, read again at release, since the objects may go away during
 * a press.
 */
#include "engine/ui/EventSystem.h"

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PointerClickHandler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"

#include <algorithm>
#include <cmath>

namespace lumi::engine {

namespace {

// Depth first in child order, which is drawing order: later entries lie on top.
void CollectHits(GameObject* object, glm::vec2 point, std::vector<Graphic*>& hits) {
    // An inactive object takes its whole subtree out of the test.
    if (!object->IsAlive() || !object->activeInHierarchy()) return;
    for (Graphic* graphic : object->GetComponents<Graphic>()) {
        if (!graphic->enabled() || !graphic->raycastTarget) continue;
        RectTransform* box = graphic->rectTransform();
        if (box && box->WorldRect().Contains(point)) hits.push_back(graphic);
    }
    // Children are tested even when the point misses the parent, as they may reach outside its
    // rectangle.
    for (Transform* child : object->transform().children()) CollectHits(child->gameObject(), point, hits);
}

bool Finite(glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

GameObject* TopHit(glm::vec2 point) {
    const std::vector<Graphic*> hits = EventSystem::RaycastAll(point);
    return hits.empty() ? nullptr : hits.front()->gameObject();
}

// Keep these types in step with Activate. Interactability is not asked, so a disabled button still
// takes the click instead of passing it to a parent.
bool HandlesClicks(const GameObject& object) {
    for (const auto& component : object.Components()) {
        if (!component->IsAlive() || !component->enabled()) continue;
        Component* c = component.get();
        if (dynamic_cast<Button*>(c) || dynamic_cast<Toggle*>(c) || dynamic_cast<InputField*>(c) ||
            dynamic_cast<PointerClickHandler*>(c))
            return true;
    }
    return false;
}

// The nearest object up from the hit that acts on clicks; the hit's own control wins.
GameObject* ClickTarget(GameObject* hit) {
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        if (HandlesClicks(*t->gameObject())) return t->gameObject();
    return nullptr;
}

template <typename T>
T* NearestUp(GameObject* hit) {
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
        if (T* found = t->gameObject()->GetComponent<T>(); found && found->enabled()) return found;
    return nullptr;
}

// The first enabled component that handles clicks decides: if a button refuses, the components
// after it are not tried.
bool Activate(GameObject* target, glm::vec2 point) {
    for (const auto& component : target->Components()) {
        if (!component->IsAlive() || !component->enabled()) continue;
        Component* c = component.get();
        if (auto* button = dynamic_cast<Button*>(c)) return button->Click();
        if (auto* toggle = dynamic_cast<Toggle*>(c)) return toggle->Click();
        if (auto* field = dynamic_cast<InputField*>(c)) {
            if (!field->IsInteractable()) return false;
            field->Select();
            return true;
        }
        if (auto* handler = dynamic_cast<PointerClickHandler*>(c)) {
            handler->OnPointerClick(point);
            return true;
        }
    }
    return false;
}

// Pressing selects the control pressed, or clears the selection over anything else.
void SelectOnPress(GameObject* hit) {
    EventSystem* events = EventSystem::current();
    // ClickAt also works without an event system; then there is no selection to update here.
    if (!events) return;
    Selectable* control = NearestUp<Selectable>(hit);
    events->SetSelectedGameObject(control && control->IsInteractable() ? control->gameObject() : nullptr);
}

}  // namespace

EventSystem* EventSystem::current() {
    if (!Engine::HasCurrent()) return nullptr;
    for (EventSystem* events : Engine::Current().FindObjectsOfType<EventSystem>())
        if (events->enabled()) return events;
    return nullptr;
}

std::vector<Graphic*> EventSystem::RaycastAll(glm::vec2 point) {
    std::vector<Graphic*> hits;
    for (Canvas* canvas : Canvas::RootCanvases()) CollectHits(canvas->gameObject(), point, hits);
    // Hits were gathered bottom first: A and B from a lower canvas and C from a higher one become
    // C, B, A.
    std::reverse(hits.begin(), hits.end());
    return hits;
}

bool EventSystem::ClickAt(glm::vec2 point) {
    GameObject* hit = TopHit(point);
    SelectOnPress(hit);
    GameObject* target = ClickTarget(hit);
    return target && Activate(target, point);
}

void EventSystem::PointerDown(glm::vec2 point) {
    // A point that is not finite would spoil the distance test in PointerMove.
    if (!Finite(point)) return;
    if (pointerHeld_) PointerUp(pressPoint_);  // a lost release: end the old press first
    GameObject* hit = TopHit(point);
    pointerHeld_ = true;
    dragging_ = false;
    pressPoint_ = point;
    lastPoint_ = point;
    SelectOnPress(hit);
    pressTarget_ = ClickTarget(hit);
    pressed_ = NearestUp<Selectable>(hit);
    // A control that refuses the press is forgotten, so it gets no PointerUp later.
    if (pressed_ && !pressed_->PointerDown()) pressed_ = nullptr;
    dragTarget_ = NearestUp<ScrollRect>(hit);
}

void EventSystem::PointerMove(glm::vec2 point) {
    if (!pointerHeld_ || !Finite(point)) return;
    lastPoint_ = point;
    if (!dragging_) {
        const glm::vec2 moved = point - pressPoint_;
        // Squared lengths avoid a root. With a threshold of 10, a move of (6, 8) gives 100 and is
        // no drag yet; (8, 7) gives 113 and starts one. Without a scroll view the press stays a
        // possible click however far it moves.
        if (!dragTarget_ || moved.x * moved.x + moved.y * moved.y <= pixelDragThreshold * pixelDragThreshold) return;
        dragging_ = true;
        // The drag begins at the press point, so the distance covered below the threshold counts
        // too.
        dragTarget_->OnBeginDrag(pressPoint_);
    }
    if (ScrollRect* scroll = dragTarget_.Get()) scroll->OnDrag(point);
}

void EventSystem::PointerUp(glm::vec2 point) {
    if (!pointerHeld_) return;
    if (!Finite(point)) point = pressPoint_;  // still end the press, at a known place
    // Cleared first, so a handler that calls PointerUp or PointerCancel again returns at once.
    pointerHeld_ = false;
    if (Selectable* held = pressed_.Get()) held->PointerUp();
    // A drag never clicks. Otherwise the release must lead to the same target, though not the same
    // graphic: pressing a button's label and releasing on its background still clicks.
    if (dragging_) {
        if (ScrollRect* scroll = dragTarget_.Get()) scroll->OnEndDrag(point);
    } else if (GameObject* target = pressTarget_.Get(); target && ClickTarget(TopHit(point)) == target) {
        Activate(target, point);
    }
    dragging_ = false;
    pressTarget_ = nullptr;
    pressed_ = nullptr;
    dragTarget_ = nullptr;
}

void EventSystem::PointerCancel() {
    if (!pointerHeld_) return;
    pressTarget_ = nullptr;  // no click, whatever lies under the pointer
    // With pressTarget_ empty, PointerUp only releases the control, ends a drag and resets the
    // state.
    PointerUp(lastPoint_);
}

bool EventSystem::Click(const std::string& name) {
    // Goes by name without a hit test, so a covering graphic does not block it. A button that
    // refuses ends the search; no toggle is tried.
    if (auto* button = FindWidget<Button>(name)) return button->Click();
    if (auto* toggle = FindWidget<Toggle>(name)) return toggle->Click();
    return false;
}

}  // namespace lumi::engine
