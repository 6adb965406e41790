#pragma once

#include "engine/EngineTime.h"
#include "engine/EventBus.h"
#include "engine/Input.h"
#include "engine/MainThreadQueue.h"
#include "engine/RoutineScheduler.h"
#include "engine/SceneManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace lumi::engine {

class Component;
class GameObject;
class Object;

// The frame loop. Step(dt) runs one frame: main-thread queue, background scene load step,
// Starts, Updates, routines, LateUpdates, deferred destroys. Time only moves in Step, so
// tests step with a fixed delta and the app with real time.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this process (one at a time).
    static Engine& Current();
    static bool HasCurrent();
    // Distinct for every engine made in this process: state kept "for this run" keys on it.
    std::uint64_t Id() const { return id_; }

    void Step(float deltaSeconds);
    // Steps until `seconds` of scaled time passed (at least one frame).
    void Run(double seconds, float deltaSeconds);

    const EngineTime& Time() const { return time_; }
    void SetTimeScale(float scale) { time_.timeScale = scale; }
    int targetFrameRate = -1;

    SceneManager& Scenes() { return scenes_; }
    Input& GetInput() { return input_; }
    RoutineScheduler& Routines() { return routines_; }
    std::shared_ptr<MainThreadQueue> MainThread() const { return mainThread_; }
    void PostToMainThread(std::function<void()> work) { mainThread_->Post(std::move(work)); }
    // The typed happenings of this run.
    EventBus& Events() { return events_; }
    // Raised each frame after the Updates and routines, before the LateUpdates: the collision
    // world steps here, so late work (cameras) sees this frame's contacts.
    Event<> afterUpdates;

    // State the layers above keep for one run (the current chat panel, the chat logs, a
    // singleton's instance): one T per engine, made on first use, gone with the engine, so a
    // new engine starts clean and two engines never share it.
    template <typename T>
    T& RunState() {
        auto& slot = runStates_[typeid(T)];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    // Application pause and quit, delivered to every live component.
    void SetPaused(bool paused);
    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }
    // OnApplicationQuit to every component, then every scene is destroyed.
    void Shutdown();
    bool IsShutDown() const { return shutDown_; }

    // Every live component of type T in the loaded scenes whose object is active.
    template <typename T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> found;
        for (void* t : OfType<T>())
            if (IsFindable(static_cast<T*>(t))) found.push_back(static_cast<T*>(t));
        return found;
    }
    template <typename T>
    T* FindObjectOfType() const {
        if (const auto it = byType_.find(std::type_index(typeid(T)));
            it != byType_.end() && it->second.generation == generation_) {
            for (void* t : it->second.items)
                if (IsFindable(static_cast<T*>(t))) return static_cast<T*>(t);
            return nullptr;
        }
        // No fresh list: the first one found ends the scan, cheaper than making the list.
        for (Component* c : components_)
            if (c)
                if (auto* t = dynamic_cast<T*>(c); t && IsFindable(c)) return t;
        return nullptr;
    }

    // Engine-internal bookkeeping, used by objects and scenes.
    void QueueDestroy(Object* object);
    void DestroyNow(GameObject* object);
    void Register(Component* component);
    // A component enabled and not started yet: its Start runs at the next frame's start. Only
    // those wait, so components on inactive objects cost a frame nothing.
    void QueueStart(Component* component);
    std::size_t ComponentCount() const;

private:
    static bool IsFindable(const Component* component);
    // The registered components that are a T (as T*), in registration order. Kept per type until
    // a component is added or removed: finding by type every frame cast every component each time.
    template <typename T>
    const std::vector<void*>& OfType() const {
        TypedComponents& typed = byType_[std::type_index(typeid(T))];
        if (typed.generation != generation_) {
            typed.items.clear();
            for (Component* c : components_)
                if (c)
                    if (auto* t = dynamic_cast<T*>(c)) typed.items.push_back(t);
            typed.generation = generation_;
        }
        return typed.items;
    }
    void RunStarts();
    static bool Runnable(const Component* component);
    void DestroyComponentNow(Component* component);
    void ProcessDestroys();
    template <typename F>
    void ForEachComponent(F&& call);

    // First, so they go last: components leaving at the end still find them.
    std::unordered_map<std::type_index, std::shared_ptr<void>> runStates_;
    EventBus events_;
    EngineTime time_;
    Input input_;
    RoutineScheduler routines_;
    SceneManager scenes_;
    std::shared_ptr<MainThreadQueue> mainThread_ = std::make_shared<MainThreadQueue>();
    std::vector<Component*> components_;
    struct TypedComponents {
        std::uint64_t generation = 0;
        std::vector<void*> items;
    };
    mutable std::unordered_map<std::type_index, TypedComponents> byType_;
    std::uint64_t generation_ = 1;  // changes whenever a component is registered or removed
    std::vector<Component*> pendingStart_;
    std::size_t liveComponents_ = 0;
    std::size_t lateUpdaters_ = 0;  // live components whose LateUpdate may do something
    std::vector<Object*> destroyQueue_;
    bool quitRequested_ = false;
    bool shutDown_ = false;
    Engine* previous_ = nullptr;
    std::uint64_t id_;
};

}  // namespace lumi::engine
