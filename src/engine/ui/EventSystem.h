#pragma once

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Scene.h"

#include <glm/vec2.hpp>

#include <string>
#include <vector>

namespace lumi::engine {

class Graphic;

// Routes the front end's pointer to the UI and keeps the selected control. The finders work
// without an event system object, so a terminal front end can operate widgets by name.
class EventSystem : public Component {
public:
    // The first active event system, or none.
    static EventSystem* current();

    GameObject* currentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(GameObject* object) { selected_ = object; }

    // Graphics under a canvas point that catch hits, topmost first.
    static std::vector<Graphic*> RaycastAll(glm::vec2 point);
    // Clicks the control under the topmost hit (a button or toggle; an input field is
    // selected). False when nothing there acted; a covering graphic blocks what lies below.
    static bool ClickAt(glm::vec2 point);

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
};

}  // namespace lumi::engine
