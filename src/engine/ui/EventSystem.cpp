#include "engine/ui/EventSystem.h"

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"

#include <algorithm>

namespace lumi::engine {

namespace {

// Depth first in child order, which is drawing order: later entries lie on top.
void CollectHits(GameObject* object, glm::vec2 point, std::vector<Graphic*>& hits) {
    if (!object->IsAlive() || !object->activeInHierarchy()) return;
    for (Graphic* graphic : object->GetComponents<Graphic>()) {
        if (!graphic->enabled() || !graphic->raycastTarget) continue;
        RectTransform* box = graphic->rectTransform();
        if (box && box->WorldRect().Contains(point)) hits.push_back(graphic);
    }
    for (Transform* child : object->transform().children()) CollectHits(child->gameObject(), point, hits);
}

// Acts on the control that owns the hit graphic; the nearest control up the tree wins.
bool Operate(GameObject* hit) {
    for (Transform* t = &hit->transform(); t; t = t->parent()) {
        GameObject* object = t->gameObject();
        if (auto* button = object->GetComponent<Button>(); button && button->enabled()) return button->Click();
        if (auto* toggle = object->GetComponent<Toggle>(); toggle && toggle->enabled()) return toggle->Click();
        if (auto* field = object->GetComponent<InputField>(); field && field->enabled()) {
            if (!field->IsInteractable()) return false;
            field->Select();
            return true;
        }
    }
    return false;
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
    std::reverse(hits.begin(), hits.end());
    return hits;
}

bool EventSystem::ClickAt(glm::vec2 point) {
    const std::vector<Graphic*> hits = RaycastAll(point);
    if (hits.empty()) {
        if (EventSystem* events = current()) events->SetSelectedGameObject(nullptr);
        return false;
    }
    return Operate(hits.front()->gameObject());
}

bool EventSystem::Click(const std::string& name) {
    if (auto* button = FindWidget<Button>(name)) return button->Click();
    if (auto* toggle = FindWidget<Toggle>(name)) return toggle->Click();
    return false;
}

}  // namespace lumi::engine
