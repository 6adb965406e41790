#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "house/InteractiveCondition.h"
#include "house/InteractiveStage.h"

#include <string>

namespace lumi {

// A house event: something Lumi does in the house on her own or on request. It runs through
// four stages (walk to its place, act there with its music, wind up, done) and tells the event
// manager when it starts and ends. Scene objects it refers to are named in the house data and
// found when the house starts.
class InteractableBase : public engine::Component {
public:
    std::string EventName = "event";
    float RetrigerableTime = 5.0f;
    InteractiveCondition eventTrigerableCondition;
    engine::Ref<engine::GameObject> eventLocation;
    bool isNeedAvartRotation = false;
    engine::Ref<engine::GameObject> lookTransform;
    std::string AnimationName;
    int AnimationLayer = 0;
    // A music track by name (the music player plays it); empty: none.
    std::string musicClip;
    bool stopMusicWhenEnd = false;
    // Time of the last start or natural end.
    double lastEndTime = 0.0;
    InteractiveStage isInteractiveDoing = InteractiveStage::none;

    // Scene objects by name, found at start (a warning names one the house lacks).
    std::string eventLocationName;
    std::string lookTransformName;

    bool isTrigerableInteractive() const { return RefusalReason().empty(); }
    // Why a start would be refused now, in words; empty when it may start.
    std::string RefusalReason() const;
    bool StartInteractiveAction();
    // Stops the event at once; also reports an end when it was not running.
    virtual void StopInteractiveAction();
    virtual void IdleAnimationEnd() {}

    // The name as the server receives it: every blank as "_".
    std::string SentName() const;

protected:
    void Start() override;

    engine::Routine DoInteractive();
    virtual engine::Routine DoMove();
    virtual engine::Routine DoAction();
    virtual engine::Routine FinalizeInteractive();

    // The stopped run's clean-up shared by every kind: stage none, the stopped line, the end
    // reported to the manager.
    void EndStopped(bool wasRunning);
    // Lumi's root object, turned to face `lookTransform` while she acts.
    void FaceLook();
    static double Now();

private:
    bool musicAsked_ = false;  // this run asked for its track (so its stop may end it)
};

}  // namespace lumi
