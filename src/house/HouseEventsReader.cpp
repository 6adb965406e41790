/*
 * Turns the house data file's JSON into one Sections value and stops at the first fault it meets.
 * Read takes the settings, the events section, the timelines and the tutorial in that order, with
 * small helpers for single events, conditions and enum names. Events are parsed before the
 * timelines they may name, so those names are checked in a separate pass once both lists are
 * complete. Rules that span several entries, such as one event per role and unique event names,
 * are kept in Read, while ReadEvent checks what a single event can show by itself.
 */
#include "house/HouseEventsReader.h"

#include "engine/TimelineReader.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <set>

namespace lumi {

using engine::JsonValue;

namespace {

// Refuses any member not in `known`: a misspelt key would otherwise be a silent default.
void OnlyKnown(const JsonValue& object, std::initializer_list<const char*> known) {
    // The fault is raised on the member's own value, so the error points at the misspelt key and
    // not at the object around it.
    for (const auto& member : object.Object().Members()) {
        const auto& name = member.first;
        if (std::none_of(known.begin(), known.end(), [&name](const char* k) { return name == k; }))
            member.second.Fail("unknown key");
    }
}

// Keeps the list's order; an empty list gives an empty vector, which the callers judge for
// themselves.
std::vector<std::string> Strings(const JsonValue& list) {
    std::vector<std::string> out;
    for (const JsonValue& item : list.Items()) out.push_back(item.String());
    return out;
}

// Tries each state's name in turn, so the spelling accepted here is exactly what
// CharacterAnimationStateName gives. Fail does not return, which is why nothing follows it.
character_animation_state StateNamed(const JsonValue& value) {
    const std::string name = value.String();
    // The bound is the highest state number and is included. A state added above 24 stays unknown
    // to the data file until this is raised.
    for (int i = 0; i <= 24; ++i)
        if (CharacterAnimationStateName(static_cast<character_animation_state>(i)) == name)
            return static_cast<character_animation_state>(i);
    value.Fail("unknown animation state \"" + name + "\"");
}

SpeechbubbleType BubbleNamed(const JsonValue& value) {
    const std::string name = value.String();
    // As with the states, 5 is the last bubble type and must grow with the enum.
    for (int i = 0; i <= 5; ++i)
        if (name == SpeechbubbleTypeName(static_cast<SpeechbubbleType>(i))) return static_cast<SpeechbubbleType>(i);
    value.Fail("unknown bubble type \"" + name + "\"");
}

// Each switch left out reads as false, so an empty condition object depends on nothing.
// triggable_state is only written when given and otherwise keeps the default of
// InteractiveCondition.
InteractiveCondition Condition(const JsonValue& c) {
    OnlyKnown(c, {"isDependsOnAnimationState", "triggable_state", "isDependsChatWindow", "chatWindowOpenState",
                  "isDependsShopWindow", "shopWindowOpenState", "isDependsPuzzleWindow", "puzzleWindowState",
                  "isDependsOnSpeaking", "speekingState", "isDependsOnMoving", "movingState", "isStartableWithOther"});
    InteractiveCondition condition;
    condition.isDependsOnAnimationState = c.BoolOr("isDependsOnAnimationState", false);
    if (auto state = c.Find("triggable_state")) condition.triggable_state = StateNamed(*state);
    condition.isDependsChatWindow = c.BoolOr("isDependsChatWindow", false);
    condition.chatWindowOpenState = c.BoolOr("chatWindowOpenState", false);
    condition.isDependsShopWindow = c.BoolOr("isDependsShopWindow", false);
    condition.shopWindowOpenState = c.BoolOr("shopWindowOpenState", false);
    condition.isDependsPuzzleWindow = c.BoolOr("isDependsPuzzleWindow", false);
    condition.puzzleWindowState = c.BoolOr("puzzleWindowState", false);
    condition.isDependsOnSpeaking = c.BoolOr("isDependsOnSpeaking", false);
    condition.speekingState = c.BoolOr("speekingState", false);
    condition.isDependsOnMoving = c.BoolOr("isDependsOnMoving", false);
    condition.movingState = c.BoolOr("movingState", false);
    condition.isStartableWithOther = c.BoolOr("isStartableWithOther", false);
    return condition;
}

// Reads one entry of the event list. Clashes with other events and the existence of the named
// timeline are left to Read, which sees the whole file.
HouseEventsReader::Event ReadEvent(const JsonValue& e) {
    OnlyKnown(e, {"kind", "role", "object", "EventName", "RetrigerableTime", "condition", "eventLocation",
                  "isNeedAvartRotation", "lookTransform", "AnimationName", "AnimationLayer", "musicClip",
                  "stopMusicWhenEnd", "timeline", "speakingText", "voiceClips"});
    HouseEventsReader::Event event;
    event.EventName = e.At("EventName").NonEmptyString();
    event.kind = e.StringOr("kind", "event");
    // The default "event" passes this test, so when it fails the key is in the file and At can
    // find it.
    if (event.kind != "event" && event.kind != "playable" && event.kind != "speaking")
        e.At("kind").Fail("unknown kind \"" + event.kind + "\" (event, playable, speaking)");
    if (auto role = e.Find("role")) {
        event.role = role->String();
        // Only names the manager has an action for are taken; an event without the key keeps an
        // empty role.
        const auto& roles = HouseEventsReader::Roles();
        if (std::find(roles.begin(), roles.end(), event.role) == roles.end()) role->Fail("unknown role");
    }
    event.object = e.StringOr("object", "");
    event.RetrigerableTime = static_cast<float>(e.NumberOr("RetrigerableTime", 5.0));
    // Zero is allowed. The default of 5 passes, so a failing value was given in the file.
    if (event.RetrigerableTime < 0.0f) e.At("RetrigerableTime").Fail("must not be negative");
    if (auto condition = e.Find("condition")) event.condition = Condition(*condition);
    event.eventLocation = e.StringOr("eventLocation", "");
    event.isNeedAvartRotation = e.BoolOr("isNeedAvartRotation", false);
    event.lookTransform = e.StringOr("lookTransform", "");
    event.AnimationName = e.StringOr("AnimationName", "");
    event.AnimationLayer = e.IntOr("AnimationLayer", 0);
    event.musicClip = e.StringOr("musicClip", "");
    event.stopMusicWhenEnd = e.BoolOr("stopMusicWhenEnd", false);
    // A playable event must name a timeline. For the other kinds the name is optional, but once
    // given it is checked in Read just the same.
    event.timeline = event.kind == "playable" ? e.At("timeline").NonEmptyString() : e.StringOr("timeline", "");
    if (auto text = e.Find("speakingText")) event.speakingText = Strings(*text);
    if (auto clips = e.Find("voiceClips")) event.voiceClips = Strings(*clips);
    // One of the two lists is enough. If speakingText is left out altogether, At reports the
    // missing key; if it is there but empty, the message below is given.
    if (event.kind == "speaking" && event.speakingText.empty() && event.voiceClips.empty())
        e.At("speakingText").Fail("a speaking event needs a text or a clip");
    return event;
}

}  // namespace

// Built on the first call and shared afterwards, so the reference stays valid for callers to keep.
// ReadEvent refuses a role outside this list.
const std::vector<std::string>& HouseEventsReader::Roles() {
    static const std::vector<std::string> roles = {"YogaAction",    "Dance1Action",      "Dance2Action",
                                                   "Dance3Action",  "HiphopDanceAction", "SpeakingAction",
                                                   "CatCaressEvent"};
    return roles;
}

// A linear search by exact name. The pointer leads into the timelines vector, so it holds only
// while this Sections lives and that vector is not changed; null means no such timeline.
const engine::JsonValue* HouseEventsReader::Sections::Timeline(const std::string& name) const {
    for (const auto& [key, value] : timelines)
        if (key == name) return &value;
    return nullptr;
}

HouseEventsReader::Sections HouseEventsReader::Read(const JsonValue& house) {
    Sections out;
    // Called for its type check alone: the root must be an object before any key is looked up.
    house.Object();
    if (auto settings = house.Find("settings"))
        if (auto manager = settings->Object().Find("EventManager")) {
            OnlyKnown(*manager, {"WalkingTimeCycle", "eventTrigerCycle", "isRandomActionMode", "WalkingPoint"});
            // The struct's own defaults serve as fallbacks here, so they are written in one place,
            // the header.
            out.WalkingTimeCycle = static_cast<float>(manager->NumberOr("WalkingTimeCycle", out.WalkingTimeCycle));
            if (out.WalkingTimeCycle <= 0.0f) manager->At("WalkingTimeCycle").Fail("must be above 0");
            out.eventTrigerCycle = static_cast<float>(manager->NumberOr("eventTrigerCycle", out.eventTrigerCycle));
            out.isRandomActionMode = manager->BoolOr("isRandomActionMode", false);
            out.walkingPoints = manager->StringOr("WalkingPoint", out.walkingPoints);
        }

    const JsonValue events = house.At("events").Object();
    OnlyKnown(events, {"list", "remarks", "conversationGroups"});
    // Both sets live for this one pass and exist only to catch duplicates.
    std::set<std::string> roles, names;
    for (const JsonValue& entry : events.At("list").Items()) {
        Event event = ReadEvent(entry.Object());
        // insert reports false in second when the role was already there. Events without a role
        // are skipped, so any number of them may leave it out.
        if (!event.role.empty() && !roles.insert(event.role).second) entry.At("role").Fail("given to two events");
        if (!names.insert(event.EventName).second) entry.At("EventName").Fail("two events have this name");
        out.events.push_back(std::move(event));
    }
    if (auto remarks = events.Find("remarks"))
        for (const auto& [object, lines] : remarks->Object().Members()) {
            auto descriptions = Strings(lines);
            if (descriptions.empty()) lines.Fail("needs at least one remark");
            out.remarks.emplace_back(object, std::move(descriptions));
        }
    if (auto groups = events.Find("conversationGroups"))
        for (const JsonValue& g : groups->Items()) {
            OnlyKnown(g, {"timeBetweenSpeak", "turns"});
            Conversation conversation;
            conversation.timeBetweenSpeak = static_cast<float>(g.NumberOr("timeBetweenSpeak", 7.0));
            if (conversation.timeBetweenSpeak <= 0.0f) g.At("timeBetweenSpeak").Fail("must be above 0");
            for (const JsonValue& t : g.At("turns").Items()) {
                OnlyKnown(t, {"object", "message", "bubble"});
                // The message may be empty, but the speaking object must be named. The bubble
                // starts as NORMAL and is replaced only if the turn gives one.
                Turn turn{t.At("object").NonEmptyString(), t.At("message").String(), SpeechbubbleType::NORMAL};
                if (auto bubble = t.Find("bubble")) turn.bubble = BubbleNamed(*bubble);
                conversation.turns.push_back(std::move(turn));
            }
            out.conversations.push_back(std::move(conversation));
        }

    for (const auto& [name, timeline] : house.At("timelines").Object().Members()) {
        // The result is dropped, as this call is made for its checks; the JSON value itself is
        // what gets stored.
        engine::TimelineReader::Read(timeline);  // every fault now, not when it first plays
        out.timelines.emplace_back(name, timeline);
    }
    // events holds one entry per list item in the same order, so index i finds the JSON of the
    // same event and the error can point at its timeline key.
    for (std::size_t i = 0; i < out.events.size(); ++i)
        if (!out.events[i].timeline.empty() && !out.Timeline(out.events[i].timeline))
            events.At("list").Items()[i].At("timeline").Fail("no timeline \"" + out.events[i].timeline + "\"");

    const JsonValue tutorial = house.At("tutorial").Object();
    OnlyKnown(tutorial, {"startDelay", "steps"});
    out.tutorialStartDelay = static_cast<float>(tutorial.NumberOr("startDelay", 1.0));
    for (const JsonValue& s : tutorial.At("steps").Items()) {
        OnlyKnown(s, {"button", "caption", "duration", "pauseTimeDelay", "interactive", "hand", "captionPosition"});
        TutorialStep step;
        step.button = s.At("button").NonEmptyString();
        step.caption = s.At("caption").String();
        step.duration = s.NumberOr("duration", step.duration);
        if (step.duration <= 0.0) s.At("duration").Fail("must be above 0");
        step.pauseTimeDelay = static_cast<float>(s.NumberOr("pauseTimeDelay", step.pauseTimeDelay));
        // The pause must start before the step ends. The default is 1.0, so a step lasting 0.8 has
        // to give a smaller pauseTimeDelay of its own: 1.0 >= 0.8 is refused.
        if (step.pauseTimeDelay < 0.0f || step.pauseTimeDelay >= step.duration)
            s.At("pauseTimeDelay").Fail("must lie within the step");
        step.interactive = s.BoolOr("interactive", true);
        // Without the key, hand stays unset, which is different from a hand at 0, 0.
        if (auto hand = s.Find("hand")) step.hand = hand->Floats(2);
        if (auto at = s.Find("captionPosition")) step.captionPosition = at->Floats(2);
        out.tutorial.push_back(std::move(step));
    }
    return out;
}

HouseEventsReader::Sections HouseEventsReader::Load(const std::string& relativePath) {
    return Read(engine::JsonReader::LoadResource(relativePath).Root());
}

}  // namespace lumi
