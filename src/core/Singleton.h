#pragma once

#include "core/TypeName.h"
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Ref.h"

#include <mutex>

namespace lumi {

// Find-or-create access to the one live T of the loaded scenes. Works for any component type;
// a type that derives from Singleton<T> also gets the quit guard: once a T is destroyed, T is
// never looked up or created again in this run (one engine's life).
template <typename T>
class Singleton : public engine::Component {
public:
    static T* Instance() {
        State& state = CurrentState();
        if (state.applicationIsQuitting) {
            engine::Log::Warning("[Singleton] Instance '" + TypeName<T>() +
                                 "' already destroyed on application quit. Won't create again - returning null.");
            return nullptr;
        }
        std::lock_guard guard(state.lock);
        if (!state.instance) {
            auto& engine = engine::Engine::Current();
            auto found = engine.template FindObjectsOfType<T>();
            if (!found.empty()) {
                state.instance = found.front();
                if (found.size() > 1)
                    engine::Log::Error(
                        "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                        "Reopening the scene might fix it.");
                return state.instance.Get();
            }
            auto* holder = engine::GameObject::Create("(singleton) " + TypeName<T>());
            // Cache before the component wakes, so an Instance call from its Awake finds it.
            T* created = holder->template AddComponent<T>();
            state.instance = created;
            engine::Object::DontDestroyOnLoad(holder);
        }
        return state.instance.Get();
    }

    static bool applicationIsQuitting() { return CurrentState().applicationIsQuitting; }

    ~Singleton() override {
        if (engine::Engine::HasCurrent()) CurrentState().applicationIsQuitting = true;
    }

private:
    // Kept per run (on the engine), so "never again" holds for one run and a new engine starts clean.
    struct State {
        engine::Ref<T> instance;
        std::recursive_mutex lock;
        bool applicationIsQuitting = false;
    };

    static State& CurrentState() { return engine::Engine::Current().template RunState<State>(); }
};

}  // namespace lumi
