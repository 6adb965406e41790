/*
 * Keeps the first holder of a run alive across scene loads, using a reference stored in the
 * engine's run state.
 */
#include "core/DonotDestroyOnLoad.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace lumi {

namespace {
struct KeptHolder {
    engine::Ref<DonotDestroyOnLoad> instance;
};
engine::Ref<DonotDestroyOnLoad>& Kept() { return engine::Engine::Current().RunState<KeptHolder>().instance; }
}  // namespace

DonotDestroyOnLoad* DonotDestroyOnLoad::Instance() { return Kept().Get(); }

void DonotDestroyOnLoad::Awake() {
    auto& kept = Kept();
    if (kept && kept.Get() != this) {
        engine::Object::Destroy(gameObject());
        return;
    }
    kept = this;
    engine::Object::DontDestroyOnLoad(gameObject());
}

void DonotDestroyOnLoad::OnDestroy() {
    // A duplicate destroyed by Awake also gets here; the check stops it from clearing the
    // reference to the kept holder.
    if (Kept().Get() == this) Kept().Reset();
}

}  // namespace lumi
