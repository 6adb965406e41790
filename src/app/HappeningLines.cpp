#include "app/HappeningLines.h"

#include "avatar/AvatarEvents.h"
#include "avatar/NumberText.h"
#include "conversation/ChatEvents.h"
#include "core/QualityApplied.h"
#include "core/SceneSwitched.h"
#include "engine/EventBus.h"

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
    c.push_back(Line<QualityApplied>(
        events, print, [](const QualityApplied& e) { return "[render] quality " + std::to_string(e.level); }));
    c.push_back(Line<WalkArrived>(events, print, [](const WalkArrived& e) {
        return "[walk] arrived " + NumberText(e.x) + " " + NumberText(e.z);
    }));
}

}  // namespace lumi
