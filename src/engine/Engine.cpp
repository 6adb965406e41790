/*
 * Drives components through frames and takes them down again. The registry holds raw pointers in
 * registration order; a removed component leaves a null slot, so a pass that is under way keeps
 * its indexes, and the holes are closed after the passes. Deferred destroys gather in a queue that
 * is emptied near the end of a step, while DestroyNow acts at once. Counters and flags beside the
 * registry let a frame skip work, so they must change together with it.
 */
#include "engine/Engine.h"

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/GuardedCall.h"
#include "engine/Log.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

namespace lumi::engine {

namespace {
Engine* currentEngine = nullptr;
}  // namespace

// Engines nest: the newest is current and its destructor brings back the one before, so they must
// be destroyed newest first.
Engine::Engine() : previous_(currentEngine) {
    static std::uint64_t nextId = 1;
    id_ = nextId++;
    currentEngine = this;
}

Engine::~Engine() {
    // Runs while this engine is still the current one, so callbacks made by the shutdown can reach
    // it through Current().
    if (!shutDown_) Shutdown();
    currentEngine = previous_;
}

Engine& Engine::Current() {
    if (!currentEngine) throw std::logic_error("no engine is running");
    return *currentEngine;
}

bool Engine::HasCurrent() { return currentEngine != nullptr; }

// Started, enabled, active and not destroyed: what Update and LateUpdate need.
bool Engine::Runnable(const Component* c) { return c->started_ && c->enabled_ && c->active_ && !c->IsDead(); }

void Engine::RunStarts() {
    // Only components that have not started are looked at; Start may add more, which wait
    // for the next frame.
    std::vector<Component*> waiting;
    // Swapped out so that a Start which queues components fills a fresh list, not the one being
    // walked.
    waiting.swap(pendingStart_);
    // One switched off meanwhile comes back when it is next enabled.
    for (Component* c : waiting) {
        // The started_ test also drops a second entry for the same component.
        if (c->IsDead() || c->started_) continue;
        if (c->awoken_ && c->isActiveAndEnabled()) {
            // Set before the call, so being queued again from within Start does not run it twice.
            c->started_ = true;
            GuardedCall(c, "Start", [c] { c->Start(); });
        }
    }
}

void Engine::QueueStart(Component* component) { pendingStart_.push_back(component); }

template <typename F>
void Engine::ForEachComponent(F&& call) {
    // The count is taken up front, so components registered during the pass wait for the next one.
    // Indexes are used because registering may reallocate the vector.
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i)
        if (Component* c = components_[i]) call(c);
}

void Engine::Step(float deltaSeconds) {
    if (shutDown_) return;
    time_.frameCount++;
    routines_.SetFrame(time_.frameCount);
    time_.unscaledDeltaTime = deltaSeconds;
    // Scale touches the game clock but not the real one: a delta of 0.02 at scale 0.5 adds 0.01 to
    // time and 0.02 to realtimeSinceStartup. At scale 0 frames still run with time standing still.
    time_.deltaTime = deltaSeconds * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.realtimeSinceStartup += deltaSeconds;

    mainThread_->Drain();
    scenes_.AdvanceLoads();

    // Comes before the Updates, so a component started here gets its first Update in the same
    // frame.
    RunStarts();
    ForEachComponent([](Component* c) {
        if (c->hasUpdate_ && Runnable(c)) GuardedCall(c, "Update", [c] { c->Update(); });
    });
    routines_.ResumeReady(time_.time, time_.realtimeSinceStartup);
    afterUpdates.Invoke();
    // Most components have no LateUpdate; once none is left the pass is skipped.
    if (lateUpdaters_ > 0)
        ForEachComponent([this](Component* c) {
            if (c->hasLateUpdate_ && Runnable(c)) {
                GuardedCall(c, "LateUpdate", [c] { c->LateUpdate(); });
                // The default body has just cleared the flag, so the component leaves the count
                // here. DestroyComponentNow counts down just those whose flag is still set, so
                // none is taken off twice.
                if (!c->hasLateUpdate_) --lateUpdaters_;
            }
        });
    ProcessDestroys();
    input_.EndFrame();
}

// Needs a delta and time scale that move scaled time forward, as that or a shutdown ends the loop.
// Run(1.0, 0.25) at scale 1 takes four steps; the 1e-9 keeps a tiny rounding shortfall from adding
// a fifth.
void Engine::Run(double seconds, float deltaSeconds) {
    const double until = time_.time + seconds;
    do {
        Step(deltaSeconds);
    } while (time_.time + 1e-9 < until && !shutDown_);
}

void Engine::Register(Component* component) {
    // Remembers the slot, so removal needs no search.
    component->registryIndex_ = components_.size();
    components_.push_back(component);
    // Makes the per-type lists stale, so the next search by type does not use them.
    ++generation_;
    ++liveComponents_;
    if (component->hasLateUpdate_) ++lateUpdaters_;
}

std::size_t Engine::ComponentCount() const { return liveComponents_; }

// The component's own enabled flag is not looked at, so a disabled one on an active object is
// still found.
bool Engine::IsFindable(const Component* c) {
    GameObject* go = c->gameObject();
    return c->IsAlive() && go && go->IsAlive() && go->activeInHierarchy() && go->scene() && go->scene()->isLoaded();
}

void Engine::QueueDestroy(Object* object) {
    // The mark keeps an object from entering the queue twice.
    if (object->IsDestroyPending()) return;
    object->MarkDestroyPending();
    destroyQueue_.push_back(object);
}

void Engine::DestroyComponentNow(Component* c) {
    if (c->IsDead()) return;
    // OnDisable and OnDestroy run just for components that had the matching OnEnable or Awake.
    if (c->enableCalled_) {
        c->enableCalled_ = false;
        GuardedCall(c, "OnDisable", [c] { c->OnDisable(); });
    }
    if (c->awoken_) GuardedCall(c, "OnDestroy", [c] { c->OnDestroy(); });
    routines_.StopAll(c);
    // A component that never started is still waiting in the Start list; it must not be
    // looked at there once freed.
    if (!c->started_)
        pendingStart_.erase(std::remove(pendingStart_.begin(), pendingStart_.end(), c), pendingStart_.end());
    c->MarkDead();
    if (c->registryIndex_ < components_.size() && components_[c->registryIndex_] == c) {
        // The slot is emptied, not erased: erasing would shift the components behind it and make a
        // running pass skip one.
        components_[c->registryIndex_] = nullptr;
        ++generation_;
        --liveComponents_;
        if (c->hasLateUpdate_) --lateUpdaters_;
    }
}

void Engine::DestroyNow(GameObject* object) {
    if (!object || object->IsDead()) return;
    // Children first, so a parent's OnDestroy still sees none of them half gone.
    std::vector<Transform*> children = object->transform().children();
    // Works on a copy of the list, as each child detaches itself from this transform on its way
    // out.
    for (Transform* child : children) DestroyNow(child->gameObject());
    for (auto& component : object->components_) DestroyComponentNow(component.get());
    object->transform().DetachFromParent();
    object->MarkDead();
    // Done before the release, which frees the components the routines belong to.
    routines_.Purge();
    if (Scene* scene = object->scene()) scene->Release(object);  // deletes the object
}

void Engine::ProcessDestroys() {
    // OnDestroy may destroy more; keep going until nothing is queued.
    while (!destroyQueue_.empty()) {
        std::vector<Object*> batch;
        batch.swap(destroyQueue_);
        std::vector<std::pair<Object*, std::shared_ptr<ObjectLife>>> alive;
        // Life records are taken for the whole batch first, because destroying one entry can free
        // another. With a parent and its child both queued, the parent takes the child along, and
        // the child's record then tells the loop to skip it without touching the freed object.
        for (Object* o : batch) alive.emplace_back(o, o->Life());
        for (auto& [object, life] : alive) {
            if (!life->alive) continue;
            if (auto* go = dynamic_cast<GameObject*>(object)) {
                DestroyNow(go);
            } else if (auto* c = dynamic_cast<Component*>(object)) {
                DestroyComponentNow(c);
                routines_.Purge();
                if (GameObject* owner = c->gameObject()) {
                    auto& list = owner->components_;
                    // Erasing the owning pointer frees the component, so c must not be used after
                    // this.
                    list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }),
                               list.end());
                }
            }
        }
    }
    // Compact the registry when it has gathered holes.
    if (ComponentCount() * 2 < components_.size()) {
        // With 10 slots, 4 live components lead here (8 < 10) and 5 do not. The per-type lists
        // stay valid, since they hold component pointers, not slots.
        components_.erase(std::remove(components_.begin(), components_.end(), nullptr), components_.end());
        // DestroyComponentNow clears a slot only if it holds that component, so an old index would
        // leave a dangling pointer behind.
        for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->registryIndex_ = i;
    }
}

void Engine::SetPaused(bool paused) {
    ForEachComponent([paused](Component* c) {
        // Disabled and inactive components are told too, as long as they have had Awake.
        if (c->awoken_) GuardedCall(c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
    });
}

void Engine::Shutdown() {
    if (shutDown_) return;
    ForEachComponent([](Component* c) {
        if (c->awoken_) GuardedCall(c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
    });
    // Follows the quit calls, so those still find the scenes' objects in place.
    scenes_.UnloadAll();
    // What was queued went with its scene, so these pointers must not be followed.
    destroyQueue_.clear();
    routines_.Purge();
    // Set last: callbacks during the unload still see IsShutDown() as false. From here on Step
    // does nothing.
    shutDown_ = true;
}

}  // namespace lumi::engine
