#include "core/DonotDestroyOnLoad.h"

#include "engine/GameObject.h"

namespace lumi {

DonotDestroyOnLoad* DonotDestroyOnLoad::instance = nullptr;

void DonotDestroyOnLoad::Awake() {
    if (instance && instance != this) {
        engine::Object::Destroy(gameObject());
        return;
    }
    instance = this;
    engine::Object::DontDestroyOnLoad(gameObject());
}

void DonotDestroyOnLoad::OnDestroy() {
    if (instance == this) instance = nullptr;
}

}  // namespace lumi
