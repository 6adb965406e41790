#pragma once

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

#include <glm/vec2.hpp>

#include <string>
#include <vector>

namespace lumi::engine {

class Graphic;

// Routes the front end's pointer to the UI and keeps the selected control. The static
// finders and clicks work without an event system object, so a terminal front end can
// operate widgets by name. Points are in canvas units.
class EventSystem : public Component {
public:
    // The first active event system, or none.
    static EventSystem* current();

    // How far a press must move before it becomes a drag of the scroll view under it.
    float pixelDragThreshold = 10.0f;

    GameObject* currentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(GameObject* object) { selected_ = object; }

    // Graphics under a point that catch hits, topmost first.
    static std::vector<Graphic*> RaycastAll(glm::vec2 point);
    static bool IsPointerOverUi(glm::vec2 point) { return !RaycastAll(point).empty(); }
    // Acts on the control under the topmost hit: clicks a button or toggle, selects an input
    // field, or hands the tap to a click handler. False when nothing there acted; a covering
    // graphic blocks what lies below.
    static bool ClickAt(glm::vec2 point);

    // The pointer as the front end sees it. A press and release over the same control click
    // it; a press that moves past pixelDragThreshold drags the scroll view under it instead.
    void PointerDown(glm::vec2 point);
    void PointerMove(glm::vec2 point);
    void PointerUp(glm::vec2 point);
    // Ends a press without a click, as when a second finger turns it into a pinch; a drag
    // under way ends where the pointer was last.
    void PointerCancel();
    bool pointerHeld() const { return pointerHeld_; }

    // The active object of that name in the loaded scenes that has an enabled T.
    template <typename T>
    static T* FindWidget(const std::string& name) {
        for (Scene* scene : Engine::Current().Scenes().LoadedScenes()) {
            if (!scene->isLoaded()) continue;
            for (GameObject* object : scene->Objects()) {
                if (!object->IsAlive() || !object->activeInHierarchy() || object->name != name) continue;
                if (T* widget = object->GetComponent<T>(); widget && widget->enabled()) return widget;
            }
        }
        return nullptr;
    }
    // Clicks the button or toggle of that name; false when none was found or it refused.
    static bool Click(const std::string& name);

private:
    Ref<GameObject> selected_;
    bool pointerHeld_ = false;
    bool dragging_ = false;
    glm::vec2 pressPoint_{0.0f};
    glm::vec2 lastPoint_{0.0f};
    Ref<GameObject> pressTarget_;
    Ref<Selectable> pressed_;
    Ref<ScrollRect> dragTarget_;
};

}  // namespace lumi::engine
