#include "app/HappeningLines.h"

#include "avatar/AvatarEvents.h"
#include "avatar/NumberText.h"
#include "conversation/ChatEvents.h"
#include "core/SceneSwitched.h"
#include "engine/EventBus.h"
#include "house/HouseWorldEvents.h"

namespace lumi {

namespace {
template <typename E>
engine::Connection Line(engine::EventBus& events, const HappeningLines::Printer& print,
                        std::string (*format)(const E&)) {
    return events.Subscribe<E>([print, format](const E& happening) { print(format(happening)); });
}
}  // namespace

HappeningLines::HappeningLines(engine::EventBus& events, Printer print) {
    auto& c = connections_;
    c.push_back(Line<SceneSwitched>(events, print, [](const SceneSwitched& e) { return "[scene] " + e.name; }));
    c.push_back(Line<ChatLinePosted>(events, print, [](const ChatLinePosted& e) {
        return std::string("[chat] ") + (e.fromLumi ? "Lumi: " : "You: ") + e.text;
    }));
    c.push_back(Line<ReconnectingChanged>(events, print, [](const ReconnectingChanged& e) {
        return std::string(e.reconnecting ? "[notice] reconnecting" : "[notice] reconnected");
    }));
    c.push_back(
        Line<ConversationNotice>(events, print, [](const ConversationNotice& e) { return "[notice] " + e.text; }));
    c.push_back(Line<GemsAwarded>(events, print, [](const GemsAwarded& e) {
        return std::string("[gems] ") + (e.count < 0 ? "" : "+") + std::to_string(e.count) + " -> " +
               std::to_string(e.balance);
    }));
    c.push_back(Line<SpeechStarted>(events, print, [](const SpeechStarted& e) { return "[say] " + e.text; }));
    c.push_back(Line<ClipStarted>(events, print, [](const ClipStarted& e) { return "[clip] " + e.name; }));
    c.push_back(Line<AnimationStarted>(
        events, print, [](const AnimationStarted& e) { return "[anim] " + e.name + " " + std::to_string(e.layer); }));
    c.push_back(Line<EmoteStarted>(events, print, [](const EmoteStarted& e) {
        return "[emote] " + e.name + " " + NumberText(e.value) + " " + NumberText(e.seconds);
    }));
    c.push_back(Line<MoodChanged>(events, print, [](const MoodChanged& e) {
        return "[mood] " + std::to_string(e.r) + " " + std::to_string(e.g) + " " + std::to_string(e.b) + " " +
               std::to_string(e.a) + " wind " + NumberText(e.windForce) + " " + NumberText(e.windTime);
    }));
    c.push_back(Line<WalkStarted>(
        events, print, [](const WalkStarted& e) { return "[walk] " + NumberText(e.x) + " " + NumberText(e.z); }));
    c.push_back(Line<WalkClamped>(events, print, [](const WalkClamped& e) {
        return "[notice] walking to the nearest reachable point " + NumberText(e.x) + " " + NumberText(e.z);
    }));
    c.push_back(Line<WalkArrived>(events, print, [](const WalkArrived& e) {
        return "[walk] arrived " + NumberText(e.x) + " " + NumberText(e.z);
    }));
    AddHouseWorldLines(events, print);
}

void HappeningLines::AddHouseWorldLines(engine::EventBus& events, const Printer& print) {
    auto& c = connections_;
    c.push_back(Line<LookStarted>(
        events, print, [](const LookStarted& e) { return "[look] " + e.target + " " + NumberText(e.seconds); }));
    c.push_back(Line<LookIdle>(events, print, [](const LookIdle&) { return std::string("[look] idle"); }));
    c.push_back(Line<BugSpawned>(
        events, print, [](const BugSpawned& e) { return "[bug] spawned " + e.name + " " + e.spot; }));
    c.push_back(
        Line<BugLanded>(events, print, [](const BugLanded& e) { return "[bug] landed " + e.name + " " + e.spot; }));
    c.push_back(Line<BugTookOff>(events, print, [](const BugTookOff& e) { return "[bug] took off " + e.name; }));
    c.push_back(Line<BugCaught>(events, print, [](const BugCaught& e) {
        return "[bug] caught " + e.name + " +" + std::to_string(e.gems) + " gems (" + std::to_string(e.count) +
               " of " + std::to_string(e.cap) + " today)";
    }));
    c.push_back(Line<BugGone>(events, print, [](const BugGone& e) { return "[bug] gone " + e.name; }));
    c.push_back(Line<CatAction>(events, print, [](const CatAction& e) { return "[cat] action " + e.state; }));
    c.push_back(
        Line<CatAsksCaress>(events, print, [](const CatAsksCaress&) { return std::string("[cat] asks for a caress"); }));
    c.push_back(Line<CatWalking>(events, print, [](const CatWalking&) { return std::string("[cat] walking"); }));
    c.push_back(
        Line<CameraMoving>(events, print, [](const CameraMoving& e) { return "[camera] moving to " + e.view; }));
    c.push_back(Line<CameraArrived>(events, print, [](const CameraArrived& e) { return "[camera] " + e.view; }));
    c.push_back(Line<HouseLoadFailed>(
        events, print, [](const HouseLoadFailed& e) { return "[notice] the house cannot be loaded: " + e.reason; }));
}

}  // namespace lumi
