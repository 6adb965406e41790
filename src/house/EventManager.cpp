/*
 * Decides which house event runs and when. Start gathers the events and subscribes to taps, the
 * cat's request and, through WatchTakeOvers, Lumi's controllers. Named requests go through
 * DoNamedAction, while Update starts strolls and random events by itself. InteractiveStarted and
 * InteractiveEnded maintain workingList, which StopAllEvent, IdleAnimationEnd and the stroll check
 * rely on. lastTrigerTime spaces out the random events and lastWalkingTime counts down to the next
 * stroll.
 */
#include "house/EventManager.h"

#include "house/CatModelController.h"
#include "house/HouseWorldEvents.h"

#include "avatar/AvatarActionController.h"
#include "avatar/AvatarMovementController.h"
#include "avatar/AvatarSpeechController.h"
#include "core/ApplicationManager.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "house/GroundTapped.h"
#include "house/HouseEventHappenings.h"
#include "house/HouseSceneSearch.h"

#include <algorithm>

namespace lumi {

namespace {

double Now() { return engine::Engine::Current().Time().time; }

// Adds the object's own events before those of its children, depth first.
void Collect(engine::GameObject& object, std::vector<InteractableBase*>& into) {
    for (auto* event : object.GetComponents<InteractableBase>()) into.push_back(event);
    for (engine::Transform* child : object.transform().children()) Collect(*child->gameObject(), into);
}

}  // namespace

void EventManager::Start() {
    // Zero rather than the current time: if the engine has already run longer than
    // eventTrigerCycle, a random event may come at once.
    lastTrigerTime = 0.0;
    isDoingCatCress = false;
    lastWalkingTime = WalkingTimeCycle;
    BuildEventList();
    connections_.push_back(
        engine::Engine::Current().Events().Subscribe<GroundTapped>([this](const GroundTapped&) { StopAllEvent(); }));
    // The cat asks; its caress is one of the house's events, and the cat waits while it runs.
    connections_.push_back(engine::Engine::Current().Events().Subscribe<CatAsksCaress>(
        [this](const CatAsksCaress&) { RequestCatCaress(); }));
    // The cats' callbacks hold a Ref, so a cat that outlives the manager reads false instead of
    // following a dead pointer.
    engine::Ref<EventManager> self(this);
    for (CatModelController* cat : engine::Engine::Current().FindObjectsOfType<CatModelController>())
        cat->isDoingCatCress = [self] {
            const EventManager* manager = self.Get();
            return manager && manager->isDoingCatCress;
        };
    WatchTakeOvers();
}

// Tells the events that are started on request from those open to the random draw. The speaking
// event is counted among them only when excludeSpeaking is set.
bool EventManager::IsNamedAction(const InteractableBase* interactive, bool excludeSpeaking) const {
    for (const auto* named :
         {&CatCaressEvent, &YogaAction, &Dance1Action, &Dance2Action, &HiphopDanceAction, &Dance3Action})
        if (named->Get() == interactive) return true;
    return excludeSpeaking && SpeakingAction.Get() == interactive;
}

void EventManager::BuildEventList() {
    eventList.clear();
    for (auto* event : gameObject()->GetComponents<InteractableBase>())
        if (event->enabled() && !IsNamedAction(event, true)) eventList.emplace_back(event);
    // Collect begins with this same object, so an event on it that passed the first loop is
    // entered again and has twice the chance in the draw. The speaking event can enter only
    // through this second loop.
    std::vector<InteractableBase*> all;
    Collect(*gameObject(), all);
    for (auto* event : all)
        if (event->enabled() && !IsNamedAction(event, false)) eventList.emplace_back(event);
    workingList.clear();
}

// The walk and idle notifications come from Lumi's controllers, which may appear after the
// manager: hooked up as soon as they are there.
// Looked up only while missing, so a frame costs no search.
void EventManager::WatchTakeOvers() {
    if (!subscribedMovement_)
        if (auto* movement = HouseSceneSearch::Existing<AvatarMovementController>()) {
            subscribedMovement_ = movement;
            connections_.push_back(movement->onStopAllEvents.Connect([this] { StopAllEvent(); }));
        }
    if (!subscribedAction_)
        if (auto* action = HouseSceneSearch::Existing<AvatarActionController>()) {
            subscribedAction_ = action;
            connections_.push_back(action->onIdleAnimationEnd.Connect([this] { IdleAnimationEnd(); }));
        }
    if (!app_) app_ = HouseSceneSearch::Existing<ApplicationManager>();
}

void EventManager::InteractiveStarted(InteractableBase* interactive) {
    workingList.emplace_back(interactive);
    // The cats poll this flag through the callback set in Start, and stand still while it is true.
    if (interactive && interactive == CatCaressEvent.Get()) isDoingCatCress = true;
}

void EventManager::InteractiveEnded(InteractableBase* interactive) {
    auto found = std::find_if(workingList.begin(), workingList.end(),
                              [interactive](const auto& entry) { return entry.Get() == interactive; });
    // Removes one entry, so an event reported as started twice needs two ends.
    if (found != workingList.end()) workingList.erase(found);
    if (interactive && interactive == CatCaressEvent.Get()) isDoingCatCress = false;
    // The wait for the next random event counts from the end of this one, not from its start.
    lastTrigerTime = Now();
}

bool EventManager::IsDoingInteractive() const {
    // Entries whose object is gone do not count as running.
    return std::any_of(workingList.begin(), workingList.end(), [](const auto& entry) { return bool(entry); });
}

void EventManager::IdleAnimationEnd() {
    // A copy is walked because InteractiveEnded erases from workingList, which would break the
    // loop if an event ended during it.
    auto running = workingList;
    for (auto& entry : running)
        if (auto* event = entry.Get()) event->IdleAnimationEnd();
}

void EventManager::StopAllEvent() {
    // Copied for the same reason as in IdleAnimationEnd: stopping an event may change the list.
    auto running = workingList;
    for (auto& entry : running)
        if (auto* event = entry.Get()) event->StopInteractiveAction();
    // An event whose object went away leaves nothing to stop.
    std::erase_if(workingList, [](const auto& entry) { return !entry; });
}

void EventManager::RequestCatCaress() {
    StopAllEvent();
    // The result is not looked at, so a caress that does not start raises no HouseEventRefused,
    // unlike DoNamedAction.
    if (auto* caress = CatCaressEvent.Get()) caress->StartInteractiveAction();
}

bool EventManager::DoNamedAction(const engine::Ref<InteractableBase>& action, const char* fallbackName) {
    // Running events stop before the new one is checked, so they are over even when the request is
    // refused.
    StopAllEvent();
    InteractableBase* event = action.Get();
    auto& events = engine::Engine::Current().Events();
    if (!event) {
        events.Raise(HouseEventRefused{fallbackName, "the house has no such event"});
        return false;
    }
    // A stated reason prevents the start altogether. If there is none and the start still fails,
    // the listener gets the general wording.
    const std::string reason = event->RefusalReason();
    if (!reason.empty() || !event->StartInteractiveAction()) {
        events.Raise(HouseEventRefused{event->EventName, reason.empty() ? "it was refused" : reason});
        return false;
    }
    lastTrigerTime = Now();
    return true;
}

bool EventManager::InActiveHouse() const {
    // The house loads in the background while the menu shows: it lives only once entered.
    engine::Scene* active = engine::Engine::Current().Scenes().GetActiveScene();
    return active && active == gameObject()->scene();
}

void EventManager::Stroll() {
    std::vector<engine::GameObject*> points;
    for (auto& point : WalkingPoint)
        if (auto* object = point.Get()) points.push_back(object);
    // Reset before the check for points, so a house without any tries again after a full cycle and
    // not on each frame.
    lastWalkingTime = WalkingTimeCycle;
    if (points.empty()) return;
    engine::GameObject* point = points[std::uniform_int_distribution<std::size_t>(0, points.size() - 1)(random_)];
    // Raised even when no movement controller is there to make the walk.
    engine::Engine::Current().Events().Raise(HouseEventStroll{point->name});
    if (auto* movement = HouseSceneSearch::Existing<AvatarMovementController>())
        movement->MoveToLocation(point->transform(), nullptr, true);
}

void EventManager::Update() {
    // Comes before the scene check so that the controllers are hooked up while the house still
    // waits behind the menu.
    WatchTakeOvers();
    if (!InActiveHouse()) return;
    ApplicationManager* app = app_.Get();
    const bool chatting = app && app->isAvatarChatting;
    const bool puzzle = app && app->isAvatarPuzzle;
    // Acts only on the frame a chat or puzzle begins, hence the remembered flags; events started
    // later during it are not stopped from here.
    if ((chatting && !wasChatting_) || (puzzle && !wasPuzzle_)) StopAllEvent();
    wasChatting_ = chatting;
    wasPuzzle_ = puzzle;

    lastWalkingTime -= engine::Engine::Current().Time().deltaTime;
    // The countdown goes on below zero while an event runs, so an overdue stroll starts on the
    // first frame that is free.
    if (lastWalkingTime < 0.0f && !IsDoingInteractive()) {
        Stroll();
        // A frame that begins a stroll starts no random event.
        return;
    }
    if (isRandomActionMode && Now() - lastTrigerTime > eventTrigerCycle) {
        if (!eventList.empty()) {
            auto& pick = eventList[std::uniform_int_distribution<std::size_t>(0, eventList.size() - 1)(random_)];
            // Only a successful start resets the clock. After a refusal the condition still holds,
            // and the next frame draws again.
            if (auto* event = pick.Get(); event && event->StartInteractiveAction()) lastTrigerTime = Now();
        }
        // Speaking is asked for in addition to the drawn event, unless she is already speaking,
        // and does not itself reset the clock here.
        auto* speech = HouseSceneSearch::Existing<AvatarSpeechController>();
        if (!(speech && speech->isAvatarSpeaking))
            if (auto* speaking = SpeakingAction.Get()) speaking->StartInteractiveAction();
    }
}

}  // namespace lumi
