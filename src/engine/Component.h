#pragma once

#include "engine/Object.h"
#include "engine/Routine.h"

namespace lumi::engine {

class GameObject;
class Transform;

// A behaviour attached to a GameObject. The engine calls the life-cycle methods:
// Awake (when the object first becomes active in a loaded scene), OnEnable, Start (before the
// first Update), Update, LateUpdate, OnDisable, OnDestroy, and the application-wide
// OnApplicationPause / OnApplicationQuit.
class Component : public Object {
public:
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Runs the routine now up to its first wait; it then resumes frame by frame and ends when
    // it returns, throws (logged as an error), or this component is destroyed or deactivated.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The default bodies mark themselves so the frame loop stops calling them; an override
    // must not call the base version.
    virtual void Update() { hasUpdate_ = false; }
    virtual void LateUpdate() { hasLateUpdate_ = false; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

public:
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

private:
    friend class GameObject;
    friend class Engine;

    // Life-cycle dispatch, keeping each call to its one valid moment.
    void DoAwake();
    void DoEnable();
    void DoDisable();

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableCalled_ = false;
    bool active_ = false;  // the object's active-in-hierarchy, kept here for the frame loop
    bool hasUpdate_ = true;
    bool hasLateUpdate_ = true;
    std::size_t registryIndex_ = 0;
};

}  // namespace lumi::engine
