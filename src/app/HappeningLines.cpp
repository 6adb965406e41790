#include "app/HappeningLines.h"

#include "app/VoiceEvents.h"
#include "avatar/AvatarEvents.h"
#include "avatar/NumberText.h"
#include "conversation/ChatEvents.h"
#include "core/MusicEvents.h"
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

void HappeningLines::AddSoundLines(engine::EventBus& events, const Printer& print) {
    auto& c = connections_;
    c.push_back(Line<MusicStarted>(events, print, [](const MusicStarted& e) { return "[music] " + e.name; }));
    c.push_back(Line<MusicStopped>(events, print, [](const MusicStopped&) { return std::string("[music] stopped"); }));
    c.push_back(
        Line<VoiceListening>(events, print, [](const VoiceListening&) { return std::string("[voice] listening"); }));
    c.push_back(Line<VoiceStopped>(events, print, [](const VoiceStopped&) { return std::string("[voice] stopped"); }));
    c.push_back(
        Line<VoiceHeard>(events, print, [](const VoiceHeard& e) { return "[voice] heard \"" + e.text + "\""; }));
    c.push_back(Line<VoiceHeardNothing>(events, print,
                                        [](const VoiceHeardNothing&) { return std::string("[voice] heard nothing"); }));
    c.push_back(Line<VoiceError>(events, print, [](const VoiceError& e) { return "[voice] error " + e.text; }));
    c.push_back(Line<VoiceNoMicrophone>(
        events, print, [](const VoiceNoMicrophone& e) { return "[voice] no microphone: " + e.reason; }));
    c.push_back(Line<VoiceNotAllowed>(events, print, [](const VoiceNotAllowed&) {
        return std::string("[voice] the microphone is not allowed: /mic on");
    }));
}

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
    AddSoundLines(events, print);
}

}  // namespace lumi
