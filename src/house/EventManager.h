#pragma once

#include "core/ApplicationManager.h"
#include "core/Singleton.h"
#include "engine/Connection.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "house/InteractableBase.h"

#include <random>
#include <string>
#include <vector>

namespace lumi {

// Keeps Lumi busy in the house when the user is not directing her: holds the house events,
// records which run, sends her strolling to a walking point every `WalkingTimeCycle` seconds
// while none runs, starts random events in random mode, starts the action bar's named actions,
// and stops every running event when something else takes her over (the chat panel or the
// puzzle opening, a tap on the floor, a walk that asks for it, the cat asking for a caress).
class EventManager : public Singleton<EventManager> {
public:
    std::vector<engine::Ref<InteractableBase>> eventList;
    engine::Ref<InteractableBase> CatCaressEvent;
    std::vector<engine::Ref<InteractableBase>> workingList;
    bool isDoingCatCress = false;
    float eventTrigerCycle = 2.0f;
    double lastTrigerTime = 0.0;
    engine::Ref<InteractableBase> YogaAction, Dance1Action, Dance2Action, Dance3Action, HiphopDanceAction;
    engine::Ref<InteractableBase> SpeakingAction;
    std::vector<engine::Ref<engine::GameObject>> WalkingPoint;
    float WalkingTimeCycle = 120.0f;
    // A countdown to the next stroll, despite its name.
    float lastWalkingTime = 120.0f;
    bool isRandomActionMode = false;

    void InteractiveStarted(InteractableBase* interactive);
    void InteractiveEnded(InteractableBase* interactive);
    bool IsDoingInteractive() const;
    void IdleAnimationEnd();
    void StopAllEvent();
    void RequestCatCaress();
    // Each stops every event, then tries its action; false (with a HouseEventRefused naming the
    // failed check) when it cannot start, or when the house has no such action.
    bool DoActionYoga() { return DoNamedAction(YogaAction, "Yoga"); }
    bool DoDance1Action() { return DoNamedAction(Dance1Action, "Dance 1"); }
    bool DoDance2Action() { return DoNamedAction(Dance2Action, "Dance 2"); }
    bool DoDance3Action() { return DoNamedAction(Dance3Action, "Dance 3"); }
    bool DoHiphopDance() { return DoNamedAction(HiphopDanceAction, "Hiphop Dance"); }
    void SelectRandomEvent() {}
    void StopCurrentEvent() {}

    // The events of the manager's own object, then of it and its descendants (so its own
    // stand in the list twice), leaving out the named actions and the cat's caress.
    void BuildEventList();

protected:
    void Start() override;
    void Update() override;

private:
    bool DoNamedAction(const engine::Ref<InteractableBase>& action, const char* fallbackName);
    bool IsNamedAction(const InteractableBase* interactive, bool excludeSpeaking) const;
    bool InActiveHouse() const;
    void WatchTakeOvers();
    void Stroll();

    std::mt19937 random_{std::random_device{}()};
    std::vector<engine::Connection> connections_;
    engine::Ref<engine::Component> subscribedAction_, subscribedMovement_;
    engine::Ref<ApplicationManager> app_;
    bool wasChatting_ = false;
    bool wasPuzzle_ = false;
};

}  // namespace lumi
