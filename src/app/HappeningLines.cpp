#include "app/HappeningLines.h"

#include "avatar/AvatarEvents.h"
#include "avatar/NumberText.h"
#include "conversation/ChatEvents.h"
#include "conversation/ClientEventQueued.h"
#include "core/SceneSwitched.h"
#include "engine/EventBus.h"
#include "rewards/DailyBonusRule.h"
#include "rewards/RewardsEvents.h"
#include "wardrobe/WardrobeEvents.h"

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
    WardrobeLines(events, print);
    c.push_back(Line<WalkArrived>(events, print, [](const WalkArrived& e) {
        return "[walk] arrived " + NumberText(e.x) + " " + NumberText(e.z);
    }));
}

// The wardrobe's, the gem store's, the daily bonus's and the client queue's lines.
void HappeningLines::WardrobeLines(engine::EventBus& events, const Printer& print) {
    auto& c = connections_;
    c.push_back(Line<ClientEventQueued>(
        events, print, [](const ClientEventQueued& e) { return "[client] " + e.name + " " + e.value; }));
    c.push_back(Line<OutfitChanged>(
        events, print, [](const OutfitChanged& e) { return std::string("[outfit] ") + (e.on ? "on " : "off ") + e.id; }));
    c.push_back(
        Line<WardrobeOpened>(events, print, [](const WardrobeOpened& e) { return "[wardrobe] open " + e.panel; }));
    c.push_back(Line<WardrobeRowShown>(events, print, [](const WardrobeRowShown& e) {
        return "[wardrobe] item " + e.id + " " + std::to_string(e.price) + " " + e.state + " \"" + e.title + "\"";
    }));
    c.push_back(Line<WardrobeClosed>(events, print, [](const WardrobeClosed&) { return std::string("[wardrobe] closed"); }));
    c.push_back(
        Line<WardrobeItemTried>(events, print, [](const WardrobeItemTried& e) { return "[wardrobe] try " + e.id; }));
    c.push_back(Line<WardrobeItemBought>(events, print, [](const WardrobeItemBought& e) {
        return "[wardrobe] bought " + e.id + " -> " + std::to_string(e.balance);
    }));
    c.push_back(Line<WardrobePurchaseRefused>(events, print, [](const WardrobePurchaseRefused& e) {
        return "[wardrobe] refused " + e.id + ": " + e.message;
    }));
    c.push_back(
        Line<BodyCameraZoomed>(events, print, [](const BodyCameraZoomed& e) { return "[camera] zoom " + e.region; }));
    c.push_back(Line<BodyCameraTurned>(
        events, print, [](const BodyCameraTurned& e) { return "[camera] turn " + NumberText(e.degrees); }));
    c.push_back(Line<PackPurchaseReported>(
        events, print, [](const PackPurchaseReported& e) { return "[purchase] " + e.productId + " " + e.text; }));
    c.push_back(Line<StoreTransactionShown>(events, print, [](const StoreTransactionShown& e) {
        return "[store] " + e.transactionId + " " + e.productId + " " + e.state;
    }));
    c.push_back(Line<BonusOffered>(events, print, [](const BonusOffered& e) {
        return "[bonus] day " + std::to_string(e.day) + " offered " + std::to_string(e.gems);
    }));
    c.push_back(Line<BonusPaid>(events, print, [](const BonusPaid& e) {
        return "[bonus] day " + std::to_string(e.day) + " paid " + std::to_string(e.gems) + " -> " +
               std::to_string(e.balance);
    }));
    c.push_back(Line<BonusCountdown>(events, print, [](const BonusCountdown& e) {
        return "[bonus] next in " + DailyBonusRule::FormatCountdown(e.seconds);
    }));
    c.push_back(
        Line<GuideChanged>(events, print, [](const GuideChanged& e) { return "[guide] " + e.type + " " + e.what; }));
}

}  // namespace lumi
