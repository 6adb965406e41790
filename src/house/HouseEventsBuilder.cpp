/*
 * Adds the house events to a scene that already holds the house. An EventManager object carries
 * the events, on itself or on child objects, while remarks, conversations and the jack-in-the-box
 * are attached to objects found in the scene by name. The first Build loads the data and passes it
 * to the second, which does the work. A named object that the scene lacks costs a warning and the
 * part that needs it, and the rest is still built. Names are looked up once, during the call, so
 * the scene's objects must exist before it.
 */
#include "house/HouseEventsBuilder.h"

#include "avatar/SayBehaviour.h"
#include "engine/AudioSource.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/PlayableDirector.h"
#include "engine/Scene.h"
#include "engine/TimelineReader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "house/ActionBarController.h"
#include "house/ConversationGroup.h"
#include "house/EventManager.h"
#include "house/HouseEventHappenings.h"
#include "house/InteractiveObject.h"
#include "house/InteractivePlayable.h"
#include "house/InteractiveSpeaking.h"
#include "house/JackInTheBox.h"
#include "house/TutorialController.h"

namespace lumi {

namespace {

using engine::GameObject;
using engine::RectTransform;

// Returns the first living object with exactly this name, or null. Destroyed objects may still be
// listed, hence the IsAlive test. Callers must handle null.
GameObject* InScene(engine::Scene& scene, const std::string& name) {
    for (GameObject* object : scene.Objects())
        if (object->name == name && object->IsAlive()) return object;
    return nullptr;
}

// Returns a director even when the data has no such timeline; it then has no tracks and a warning
// is logged. Callers can store the result without a null check.
engine::PlayableDirector* AddTimeline(GameObject& host, const std::string& name,
                                      const HouseEventsReader::Sections& sections) {
    auto* director = host.AddComponent<engine::PlayableDirector>();
    director->timelineName = name;
    if (const engine::JsonValue* timeline = sections.Timeline(name))
        director->tracks = engine::TimelineReader::Read(*timeline);
    else
        engine::Log::Warning("The house has no timeline '" + name + "'");
    // Several events can share the manager's object as host, so a source is added only if none is
    // there yet.
    if (!host.GetComponent<engine::AudioSource>()) host.AddComponent<engine::AudioSource>();
    return director;
}

// The kind decides only which component is made and its special fields. What all kinds have in
// common is set afterwards through the base pointer, so a new kind needs just a branch that sets
// `event`.
InteractableBase* AddEvent(GameObject& host, const HouseEventsReader::Event& e,
                           const HouseEventsReader::Sections& sections) {
    InteractableBase* event = nullptr;
    if (e.kind == "playable") {
        auto* playable = host.AddComponent<InteractivePlayable>();
        playable->director = AddTimeline(host, e.timeline, sections);
        event = playable;
    } else if (e.kind == "speaking") {
        auto* speaking = host.AddComponent<InteractiveSpeaking>();
        speaking->speakingText = e.speakingText;
        speaking->voiceClips = e.voiceClips;
        event = speaking;
    } else {
        // Any other kind, an empty one included, becomes a plain event without a fault.
        event = host.AddComponent<InteractableBase>();
    }
    event->EventName = e.EventName;
    event->RetrigerableTime = e.RetrigerableTime;
    event->eventTrigerableCondition = e.condition;
    event->eventLocationName = e.eventLocation;
    event->isNeedAvartRotation = e.isNeedAvartRotation;
    event->lookTransformName = e.lookTransform;
    event->AnimationName = e.AnimationName;
    event->AnimationLayer = e.AnimationLayer;
    event->musicClip = e.musicClip;
    event->stopMusicWhenEnd = e.stopMusicWhenEnd;
    return event;
}

// An empty or unknown role changes nothing. If two events claim the same role, the later one in
// the data replaces the earlier, though both components remain.
void AssignRole(EventManager& manager, const std::string& role, InteractableBase* event) {
    if (role == "YogaAction") manager.YogaAction = event;
    if (role == "Dance1Action") manager.Dance1Action = event;
    if (role == "Dance2Action") manager.Dance2Action = event;
    if (role == "Dance3Action") manager.Dance3Action = event;
    if (role == "HiphopDanceAction") manager.HiphopDanceAction = event;
    if (role == "SpeakingAction") manager.SpeakingAction = event;
    if (role == "CatCaressEvent") manager.CatCaressEvent = event;
}

RectTransform* Place(const std::string& name, RectTransform* parent, glm::vec2 at, glm::vec2 size) {
    auto* rect = RectTransform::Create(name, parent);
    rect->anchoredPosition = at;
    rect->sizeDelta = size;
    return rect;
}

engine::Button* MakeButton(const std::string& name, RectTransform* parent, glm::vec2 at, const std::string& label) {
    auto* box = Place(name, parent, at, {120.0f, 48.0f});
    box->gameObject()->AddComponent<engine::Image>()->color = {0.55f, 0.75f, 0.95f, 1.0f};
    auto* text = Place("Label", box, {0.0f, 0.0f}, {112.0f, 40.0f})->gameObject()->AddComponent<engine::Text>();
    text->text = label;
    text->fontSize = 18;
    text->color = {0.1f, 0.1f, 0.25f, 1.0f};
    // The label covers most of the button, so it must let taps through to the box, which carries
    // the Button.
    text->raycastTarget = false;
    return box->gameObject()->AddComponent<engine::Button>();
}

// On the left edge, clear of the chat panel on the right, so it works with the panel open.
void BuildActionBar(RectTransform& topRoot) {
    auto* bar = Place("ActionBar", &topRoot, {-560.0f, 290.0f}, {130.0f, 56.0f});
    auto* controller = bar->gameObject()->AddComponent<ActionBarController>();
    MakeButton("ActionBarButton", bar, {0.0f, 0.0f}, "Actions");
    auto* panel = Place("ActionPanel", bar, {0.0f, -190.0f}, {130.0f, 300.0f});
    const char* buttons[][2] = {{"YogaButton", "Yoga"},
                                {"Dance1Button", "Dance 1"},
                                {"Dance2Button", "Dance 2"},
                                {"StretchButton", "Stretch"},
                                {"HiphopButton", "Hip hop"}};
    // The five buttons sit at 120, 60, 0, -60 and -120, which leaves gaps of 12 between boxes 48
    // high. A sixth would land at -180, beyond half the panel's height of 300, so the panel would
    // have to grow with it.
    float y = 120.0f;
    for (const auto& [name, label] : buttons) {
        MakeButton(name, panel, {0.0f, y}, label);
        y -= 60.0f;
    }
    controller->actionPanel = panel->gameObject();
    // The bar starts closed. "ActionBarButton" is a child of the bar and not of the panel, so it
    // stays visible to open it.
    panel->gameObject()->SetActive(false);
}

}  // namespace

// Only the loading is guarded. When it fails, the error is logged and raised as a notice, and the
// scene gets no manager, action bar or tutorial. An exception from the second Build goes on to the
// caller.
void HouseEventsBuilder::Build(engine::Scene& scene) {
    HouseEventsReader::Sections sections;
    try {
        sections = HouseEventsReader::Load();
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("The house events cannot be loaded: ") + error.what());
        engine::Engine::Current().Events().Raise(
            HouseEventNotice{std::string("the house events cannot be loaded: ") + error.what()});
        return;
    }
    Build(scene, sections);
}

void HouseEventsBuilder::Build(engine::Scene& scene, const HouseEventsReader::Sections& sections) {
    auto* managerObject = GameObject::Create("EventManager");
    auto* manager = managerObject->AddComponent<EventManager>();
    manager->WalkingTimeCycle = sections.WalkingTimeCycle;
    // This counts down, so it starts at a full cycle: with a cycle of 120 the first stroll is not
    // due at once but after 120 seconds.
    manager->lastWalkingTime = sections.WalkingTimeCycle;
    manager->eventTrigerCycle = sections.eventTrigerCycle;
    manager->isRandomActionMode = sections.isRandomActionMode;
    if (GameObject* points = InScene(scene, sections.walkingPoints)) {
        // The direct children are the walking points; the object that groups them is not one
        // itself.
        for (engine::Transform* point : points->transform().children())
            manager->WalkingPoint.emplace_back(point->gameObject());
    } else {
        engine::Log::Warning("The house has no walking points '" + sections.walkingPoints + "'; Lumi does not stroll");
    }
    for (const auto& e : sections.events) {
        // An event without an object of its own sits on the manager, one with a name gets a new
        // child object. The name is not looked up, so two events naming the same object get one
        // each. Being below the manager is what lets BuildEventList find them among its
        // descendants.
        GameObject* host = managerObject;
        if (!e.object.empty()) {
            host = GameObject::Create(e.object);
            host->transform().SetParent(&managerObject->transform(), false);
        }
        AssignRole(*manager, e.role, AddEvent(*host, e, sections));
    }

    for (const auto& [name, descriptions] : sections.remarks) {
        GameObject* object = InScene(scene, name);
        if (!object) {
            engine::Log::Warning("The house has no object '" + name + "' to remark on");
            continue;
        }
        object->AddComponent<InteractiveObject>()->ObjectDescription = descriptions;
    }

    for (const auto& conversation : sections.conversations) {
        auto* group = managerObject->AddComponent<ConversationGroup>();
        group->timeBetweenSpeak = conversation.timeBetweenSpeak;
        group->timeLastSpeak = conversation.timeBetweenSpeak;
        for (const auto& turn : conversation.turns) {
            GameObject* speaker = InScene(scene, turn.object);
            // A missing speaker drops only its own turn; the other turns keep their order.
            if (!speaker) {
                engine::Log::Warning("The house has no object '" + turn.object + "' to speak in a conversation");
                continue;
            }
            // A speaker may have several turns, or stand in several conversations, and uses one
            // SayBehaviour for them all.
            auto* say = speaker->GetComponent<SayBehaviour>();
            if (!say) say = speaker->AddComponent<SayBehaviour>();
            group->conversationObjects.push_back({turn.message, turn.bubble, say});
        }
    }

    if (GameObject* box = InScene(scene, "JackInTheBox")) {
        auto* jack = box->AddComponent<JackInTheBox>();
        jack->director = AddTimeline(*box, "JackInTheBox", sections);
    } else {
        engine::Log::Warning("The house has no JackInTheBox");
    }

    GameObject* top = InScene(scene, "TopRoot");
    // Null both when TopRoot is missing and when it has no RectTransform; the two cases are
    // treated alike.
    auto* topRect = top ? top->GetComponent<RectTransform>() : nullptr;
    if (topRect)
        BuildActionBar(*topRect);
    else
        engine::Log::Warning("The house has no UI root 'TopRoot'; no action bar");
    // Without a UI root the tutorial still gets an object, a plain one outside any UI, so the
    // controller exists either way.
    auto* tutorialObject =
        topRect ? RectTransform::Create("TutorialPanel", topRect)->gameObject() : GameObject::Create("TutorialPanel");
    auto* tutorial = tutorialObject->AddComponent<TutorialController>();
    // Made directly and not with AddTimeline, so it gets only a name, without tracks or an audio
    // source. The tutorial's steps go to the controller instead.
    auto* director = tutorialObject->AddComponent<engine::PlayableDirector>();
    director->timelineName = "Tutorial";
    tutorial->director = director;
    tutorial->steps = sections.tutorial;
    tutorial->startDelay = sections.tutorialStartDelay;
}

}  // namespace lumi
