/*
 * Turns typed events from an EventBus into single tagged lines of text and hands them to a
 * printer. The constructor registers the general events and calls WardrobeLines and PuzzleLines;
 * WardrobeLines in turn calls AddSoundLines and AddHouseWorldLines, so one construction reaches
 * every group. Each subscription is made through Line and its Connection is kept in connections_.
 * The formatters hold no state: a line depends on nothing but the event it was made from.
 */
#include "app/HappeningLines.h"

#include "app/VoiceEvents.h"
#include "avatar/AvatarEvents.h"
#include "avatar/NumberText.h"
#include "conversation/ChatEvents.h"
#include "core/MenuEvents.h"
#include "conversation/ClientEventQueued.h"
#include "core/MusicEvents.h"
#include "core/PushedPuzzleArrived.h"
#include "core/QualityApplied.h"
#include "core/SceneSwitched.h"
#include "core/SettingsEvents.h"
#include "engine/EventBus.h"
#include "engine/TimelineChanged.h"
#include "house/HouseEventHappenings.h"
#include "ui/DialogEvents.h"
#include "engine/ui/UiTree.h"
#include "puzzle/PuzzleEvents.h"
#include "rewards/DailyBonusRule.h"
#include "rewards/RewardsEvents.h"
#include "wardrobe/WardrobeEvents.h"
#include "social/PushEvents.h"
#include "house/HouseWorldEvents.h"
#include "social/SocialEvents.h"

namespace lumi {

namespace {
// "N" for a built-in level, "bonus ID" for a pushed one.
std::string LevelName(const std::optional<int>& number, const std::string& bonusId) {
    // Presence decides, not the value: a level numbered 0 still prints as "0", and bonusId is read
    // only when there is no number.
    return number ? std::to_string(*number) : "bonus " + bonusId;
}

// Callers name E explicitly because it cannot be deduced from a lambda passed for a function
// pointer. For the same conversion a formatter must capture nothing and return exactly
// std::string, which is why fixed texts are wrapped in std::string(...) instead of being returned
// as literals.
template <typename E>
engine::Connection Line(engine::EventBus& events, const HappeningLines::Printer& print,
                        std::string (*format)(const E&)) {
    // Both are captured by value. The constructor's own `print` is gone once it returns, so a
    // reference here would dangle at the first event.
    return events.Subscribe<E>([print, format](const E& happening) { print(format(happening)); });
}
}  // namespace

// Reached through WardrobeLines, not from the constructor directly. Calling it a second time would
// subscribe again and print each of these lines twice.
void HappeningLines::AddSoundLines(engine::EventBus& events, const Printer& print) {
    auto& c = connections_;
    c.push_back(Line<MusicStarted>(events, print, [](const MusicStarted& e) { return "[music] " + e.name; }));
    c.push_back(Line<MusicStopped>(events, print, [](const MusicStopped&) { return std::string("[music] stopped"); }));
    c.push_back(
        Line<VoiceListening>(events, print, [](const VoiceListening&) { return std::string("[voice] listening"); }));
    c.push_back(Line<VoiceStopped>(events, print, [](const VoiceStopped&) { return std::string("[voice] stopped"); }));
    // The quotes show where the heard text begins and ends, since it may contain spaces; an empty
    // text still prints as a pair of quotes.
    c.push_back(
        Line<VoiceHeard>(events, print, [](const VoiceHeard& e) { return "[voice] heard \"" + e.text + "\""; }));
    c.push_back(Line<VoiceHeardNothing>(events, print,
                                        [](const VoiceHeardNothing&) { return std::string("[voice] heard nothing"); }));
    c.push_back(Line<VoiceError>(events, print, [](const VoiceError& e) { return "[voice] error " + e.text; }));
    c.push_back(Line<VoiceNoMicrophone>(
        events, print, [](const VoiceNoMicrophone& e) { return "[voice] no microphone: " + e.reason; }));
    // The line names the command to type, so it has to change together with the name of that
    // command, as does the question printed for MicrophoneQuestion.
    c.push_back(Line<VoiceNotAllowed>(events, print, [](const VoiceNotAllowed&) {
        return std::string("[voice] the microphone is not allowed: /mic on");
    }));
}

// `print` is passed down by reference and copied into each subscription by Line. A new event needs
// one more Line call in a fitting group, with its Connection pushed into connections_ so that it
// lives as long as this object.
HappeningLines::HappeningLines(engine::EventBus& events, Printer print) {
    auto& c = connections_;
    c.push_back(Line<SceneSwitched>(events, print, [](const SceneSwitched& e) { return "[scene] " + e.name; }));
    // The chain starts from a std::string because two C strings cannot be added. With fromLumi set
    // and the text "Hi" the line is "[chat] Lumi: Hi".
    c.push_back(Line<ChatLinePosted>(events, print, [](const ChatLinePosted& e) {
        return std::string("[chat] ") + (e.fromLumi ? "Lumi: " : "You: ") + e.text;
    }));
    // One event carries both directions, and the flag picks the whole text.
    c.push_back(Line<ReconnectingChanged>(events, print, [](const ReconnectingChanged& e) {
        return std::string(e.reconnecting ? "[notice] reconnecting" : "[notice] reconnected");
    }));
    c.push_back(
        Line<ConversationNotice>(events, print, [](const ConversationNotice& e) { return "[notice] " + e.text; }));
    // A negative count brings its own minus sign, so only the plus is added by hand: 5 with
    // balance 120 gives "[gems] +5 -> 120", -30 with 90 gives "[gems] -30 -> 90", and 0 prints as
    // "+0".
    c.push_back(Line<GemsAwarded>(events, print, [](const GemsAwarded& e) {
        return std::string("[gems] ") + (e.count < 0 ? "" : "+") + std::to_string(e.count) + " -> " +
               std::to_string(e.balance);
    }));
    c.push_back(Line<SpeechStarted>(events, print, [](const SpeechStarted& e) { return "[say] " + e.text; }));
    c.push_back(Line<ClipStarted>(events, print, [](const ClipStarted& e) { return "[clip] " + e.name; }));
    c.push_back(Line<AnimationStarted>(
        events, print, [](const AnimationStarted& e) { return "[anim] " + e.name + " " + std::to_string(e.layer); }));
    // The value comes before the seconds. NumberText writes both, where std::to_string would give
    // a float six decimals, such as 0.500000.
    c.push_back(Line<EmoteStarted>(events, print, [](const EmoteStarted& e) {
        return "[emote] " + e.name + " " + NumberText(e.value) + " " + NumberText(e.seconds);
    }));
    // The word "wind" separates the first four numbers from the force and time after it, so the
    // order of the six matters to whoever reads the line back.
    c.push_back(Line<MoodChanged>(events, print, [](const MoodChanged& e) {
        return "[mood] " + std::to_string(e.r) + " " + std::to_string(e.g) + " " + std::to_string(e.b) + " " +
               std::to_string(e.a) + " wind " + NumberText(e.windForce) + " " + NumberText(e.windTime);
    }));
    c.push_back(Line<WalkStarted>(
        events, print, [](const WalkStarted& e) { return "[walk] " + NumberText(e.x) + " " + NumberText(e.z); }));
    // Tagged as a notice, so the [walk] tag is left to the start and the arrival of a walk.
    c.push_back(Line<WalkClamped>(events, print, [](const WalkClamped& e) {
        return "[notice] walking to the nearest reachable point " + NumberText(e.x) + " " + NumberText(e.z);
    }));
    c.push_back(Line<PanelOpened>(events, print, [](const PanelOpened& e) { return "[menu] open " + e.name; }));
    c.push_back(Line<PanelClosed>(events, print, [](const PanelClosed& e) { return "[menu] closed " + e.name; }));
    // Several event types share the [notice] tag, among them conversation, menu, house and puzzle
    // notices; the tag alone does not tell which one was raised.
    c.push_back(Line<MenuNotice>(events, print, [](const MenuNotice& e) { return "[notice] " + e.text; }));
    c.push_back(Line<SettingStored>(
        events, print, [](const SettingStored& e) { return "[settings] " + e.key + " " + e.value; }));
    // The parentheses are needed: + binds tighter than ?:, so without them the joined string would
    // become the condition.
    c.push_back(Line<AudioSwitched>(events, print, [](const AudioSwitched& e) {
        return "[audio] " + e.kind + (e.on ? " on" : " off");
    }));
    // This is the answer to the question below. Both carry the [voice] tag that AddSoundLines uses
    // for listening and recognition.
    c.push_back(Line<MicrophoneAnswered>(events, print, [](const MicrophoneAnswered& e) {
        return std::string("[voice] permission ") + (e.granted ? "granted" : "denied");
    }));
    c.push_back(Line<MicrophoneQuestion>(events, print, [](const MicrophoneQuestion&) {
        return std::string("[voice] allow the microphone? /mic on or /mic off");
    }));
    c.push_back(Line<DialogOpened>(
        events, print, [](const DialogOpened& e) { return "[dialog] open " + e.name + " " + e.mode; }));
    // Discarded, hidden and closed are separate events with separate words, so a reader following
    // a dialog must not take one for another.
    c.push_back(
        Line<DialogDiscarded>(events, print, [](const DialogDiscarded& e) { return "[dialog] discarded " + e.name; }));
    c.push_back(Line<DialogHidden>(events, print, [](const DialogHidden& e) { return "[dialog] hidden " + e.name; }));
    c.push_back(Line<DialogShown>(events, print, [](const DialogShown& e) { return "[dialog] shown " + e.name; }));
    c.push_back(Line<DialogClosed>(events, print, [](const DialogClosed& e) { return "[dialog] closed " + e.name; }));
    c.push_back(Line<DialogOverlayChanged>(events, print, [](const DialogOverlayChanged& e) {
        return std::string("[dialog] overlay ") + (e.on ? "on" : "off");
    }));
    // The index is printed as the event carries it, with nothing added to count from one.
    c.push_back(Line<PageChanged>(
        events, print, [](const PageChanged& e) { return "[page] " + e.name + " " + std::to_string(e.index); }));
    // This call covers more than the wardrobe: the store, the daily bonus, sound, push and the
    // house world are registered through it as well.
    WardrobeLines(events, print);
    c.push_back(Line<QualityApplied>(
        events, print, [](const QualityApplied& e) { return "[render] quality " + std::to_string(e.level); }));
    c.push_back(Line<WalkArrived>(events, print, [](const WalkArrived& e) {
        return "[walk] arrived " + NumberText(e.x) + " " + NumberText(e.z);
    }));
    // The house events, the action bar, the box, the timelines and the tutorial.
    c.push_back(
        Line<HouseEventStarted>(events, print, [](const HouseEventStarted& e) { return "[event] started " + e.name; }));
    // One event reports both ways of finishing, and `stopped` picks the word: "[event] stopped
    // NAME" when set, "[event] ended NAME" otherwise.
    c.push_back(Line<HouseEventEnded>(events, print, [](const HouseEventEnded& e) {
        return std::string(e.stopped ? "[event] stopped " : "[event] ended ") + e.name;
    }));
    c.push_back(
        Line<HouseEventStroll>(events, print, [](const HouseEventStroll& e) { return "[event] stroll " + e.point; }));
    // A refusal goes out as a notice, not under [event], so the [event] lines tell only of events
    // that started, strolled or finished.
    c.push_back(Line<HouseEventRefused>(events, print, [](const HouseEventRefused& e) {
        return "[notice] " + e.name + " cannot start now: " + e.reason;
    }));
    c.push_back(Line<HouseEventNotice>(events, print, [](const HouseEventNotice& e) { return "[notice] " + e.text; }));
    c.push_back(Line<ActionBarToggled>(events, print, [](const ActionBarToggled& e) {
        return std::string(e.open ? "[actionbar] open" : "[actionbar] closed");
    }));
    c.push_back(Line<JackInTheBoxChanged>(events, print, [](const JackInTheBoxChanged& e) {
        return std::string(e.open ? "[jack] open" : "[jack] closed");
    }));
    c.push_back(Line<engine::TimelineChanged>(
        events, print, [](const engine::TimelineChanged& e) { return "[timeline] " + e.name + " " + e.state; }));
    // The caption may contain spaces, so it is quoted and comes last, after the button.
    c.push_back(Line<TutorialWaiting>(events, print, [](const TutorialWaiting& e) {
        return "[tutorial] waiting " + e.button + " \"" + e.caption + "\"";
    }));
    c.push_back(Line<TutorialDone>(events, print, [](const TutorialDone&) { return std::string("[tutorial] done"); }));
    PuzzleLines(events, print);
}

// Besides the puzzle's own events this registers those of social sign-in and sharing, at the end.
void HappeningLines::PuzzleLines(engine::EventBus& events, const Printer& print) {
    auto& c = connections_;
    // LevelName already says "bonus" for a pushed level, so "level " is added only when there is a
    // number: 12 gives "[puzzle] level 12 board ...", and no number with id x7 gives "[puzzle]
    // bonus x7 board ...".
    c.push_back(Line<PuzzleLevelShown>(events, print, [](const PuzzleLevelShown& e) {
        return std::string("[puzzle] ") + (e.number ? "level " : "") + LevelName(e.number, e.bonusId) + " board " +
               e.board + " " + engine::UiTree::Quote(e.title);
    }));
    c.push_back(Line<PuzzleWordChecked>(
        events, print, [](const PuzzleWordChecked& e) { return "[word] " + e.word + " " + e.result; }));
    // Here the number stands without the word "level": level 12 with reward 5 prints "[puzzle]
    // solved 12 reward 5".
    c.push_back(Line<PuzzleSolved>(events, print, [](const PuzzleSolved& e) {
        return "[puzzle] solved " + LevelName(e.number, e.bonusId) + " reward " + std::to_string(e.reward);
    }));
    // An empty mask means nothing was revealed, and then cost and balance are left out. Otherwise
    // a cost of 10 that leaves 90 prints "[hint] MASK cost 10 -> 90".
    c.push_back(Line<PuzzleHintUsed>(events, print, [](const PuzzleHintUsed& e) {
        if (e.mask.empty()) return std::string("[hint] nothing to reveal");
        return "[hint] " + e.mask + " cost " + std::to_string(e.cost) + " -> " + std::to_string(e.balance);
    }));
    // Every branch must return std::string, since a lambda without a declared return type may
    // deduce only one. A cost of 20 that leaves 80 prints "[pick] on cost 20 -> 80".
    c.push_back(Line<PuzzlePickChanged>(events, print, [](const PuzzlePickChanged& e) {
        switch (e.kind) {
            case PuzzlePickChanged::Kind::On:
                return "[pick] on cost " + std::to_string(e.cost) + " -> " + std::to_string(e.balance);
            case PuzzlePickChanged::Kind::AlreadyOn:
                return std::string("[pick] already on: tap a box to open it");
            case PuzzlePickChanged::Kind::NothingHidden:
                return std::string("[pick] nothing to open");
            case PuzzlePickChanged::Kind::Opened:
                break;
        }
        // Opened arrives here through its break, and so would a kind the switch does not list.
        // Line and index are printed as given: 2, 0 and A give "[pick] opened 2 0 A".
        return "[pick] opened " + std::to_string(e.line) + " " + std::to_string(e.index) + " " + e.letter;
    }));
    c.push_back(
        Line<PuzzleWheelShuffled>(events, print, [](const PuzzleWheelShuffled& e) { return "[wheel] " + e.letters; }));
    c.push_back(Line<PuzzleClosed>(events, print, [](const PuzzleClosed&) { return std::string("[puzzle] closed"); }));
    // Progress is not limited to the target here; 3 of 10 prints as "[extra] 3/10".
    c.push_back(Line<PuzzleExtraShown>(events, print, [](const PuzzleExtraShown& e) {
        return "[extra] " + std::to_string(e.progress) + "/" + std::to_string(e.target);
    }));
    // Only the gems are given, without the new balance that the hint and pick lines show.
    c.push_back(Line<PuzzleExtraClaimed>(
        events, print, [](const PuzzleExtraClaimed& e) { return "[extra] claimed " + std::to_string(e.gems); }));
    c.push_back(Line<PuzzleNotice>(events, print, [](const PuzzleNotice& e) { return "[notice] " + e.text; }));
    c.push_back(Line<SocialSignInOpened>(events, print, [](const SocialSignInOpened& e) { return "[social] open " + e.url; }));
    c.push_back(Line<SocialSignedIn>(events, print, [](const SocialSignedIn& e) { return "[social] signed in as " + e.name; }));
    c.push_back(Line<SocialSignInFailed>(
        events, print, [](const SocialSignInFailed& e) { return "[social] sign-in failed: " + e.reason; }));
    c.push_back(Line<SocialSignedOut>(events, print, [](const SocialSignedOut&) { return std::string("[social] signed out"); }));
    c.push_back(Line<ShareUploaded>(events, print, [](const ShareUploaded& e) { return "[share] uploaded " + e.url; }));
    // keptAt is a file path, and the part in brackets appears only when it is set: "[share]
    // failed: REASON (kept at PATH)", or just "[share] failed: REASON".
    c.push_back(Line<ShareFailed>(events, print, [](const ShareFailed& e) {
        return "[share] failed: " + e.reason + (e.keptAt.empty() ? "" : " (kept at " + e.keptAt.string() + ")");
    }));
}

// The wardrobe's, the gem store's, the daily bonus's and the client queue's lines.
void HappeningLines::WardrobeLines(engine::EventBus& events, const Printer& print) {
    auto& c = connections_;
    c.push_back(Line<ClientEventQueued>(
        events, print, [](const ClientEventQueued& e) { return "[client] " + e.name + " " + e.value; }));
    // The state comes before the id, so both forms start with a fixed word: "[outfit] on ID" or
    // "[outfit] off ID".
    c.push_back(Line<OutfitChanged>(
        events, print, [](const OutfitChanged& e) { return std::string("[outfit] ") + (e.on ? "on " : "off ") + e.id; }));
    c.push_back(
        Line<WardrobeOpened>(events, print, [](const WardrobeOpened& e) { return "[wardrobe] open " + e.panel; }));
    // The title is quoted and last because it may hold spaces. The id, price and state before it
    // are bare, so splitting the line at spaces relies on the id and state having none.
    c.push_back(Line<WardrobeRowShown>(events, print, [](const WardrobeRowShown& e) {
        return "[wardrobe] item " + e.id + " " + std::to_string(e.price) + " " + e.state + " \"" + e.title + "\"";
    }));
    c.push_back(Line<WardrobeClosed>(events, print, [](const WardrobeClosed&) { return std::string("[wardrobe] closed"); }));
    c.push_back(
        Line<WardrobeItemTried>(events, print, [](const WardrobeItemTried& e) { return "[wardrobe] try " + e.id; }));
    // The price is not repeated, only what is left: a balance of 40 prints "[wardrobe] bought ID
    // -> 40".
    c.push_back(Line<WardrobeItemBought>(events, print, [](const WardrobeItemBought& e) {
        return "[wardrobe] bought " + e.id + " -> " + std::to_string(e.balance);
    }));
    c.push_back(Line<WardrobePurchaseRefused>(events, print, [](const WardrobePurchaseRefused& e) {
        return "[wardrobe] refused " + e.id + ": " + e.message;
    }));
    // The [camera] tag is shared with the house camera's lines in AddHouseWorldLines; the words
    // "zoom" and "turn" tell these two apart from them.
    c.push_back(
        Line<BodyCameraZoomed>(events, print, [](const BodyCameraZoomed& e) { return "[camera] zoom " + e.region; }));
    c.push_back(Line<BodyCameraTurned>(
        events, print, [](const BodyCameraTurned& e) { return "[camera] turn " + NumberText(e.degrees); }));
    c.push_back(Line<PackPurchaseReported>(
        events, print, [](const PackPurchaseReported& e) { return "[purchase] " + e.productId + " " + e.text; }));
    // The transaction id comes first here, while the [purchase] line above starts with the product
    // id.
    c.push_back(Line<StoreTransactionShown>(events, print, [](const StoreTransactionShown& e) {
        return "[store] " + e.transactionId + " " + e.productId + " " + e.state;
    }));
    c.push_back(Line<BonusOffered>(events, print, [](const BonusOffered& e) {
        return "[bonus] day " + std::to_string(e.day) + " offered " + std::to_string(e.gems);
    }));
    // Unlike the offer, the payment also shows the balance: day 3 with 50 gems and a balance of
    // 170 gives "[bonus] day 3 paid 50 -> 170".
    c.push_back(Line<BonusPaid>(events, print, [](const BonusPaid& e) {
        return "[bonus] day " + std::to_string(e.day) + " paid " + std::to_string(e.gems) + " -> " +
               std::to_string(e.balance);
    }));
    // The seconds are turned into text by DailyBonusRule, so a change to the countdown's format
    // there shows up in this line too.
    c.push_back(Line<BonusCountdown>(events, print, [](const BonusCountdown& e) {
        return "[bonus] next in " + DailyBonusRule::FormatCountdown(e.seconds);
    }));
    c.push_back(
        Line<GuideChanged>(events, print, [](const GuideChanged& e) { return "[guide] " + e.type + " " + e.what; }));
    AddSoundLines(events, print);
    // The push channel.
    c.push_back(Line<PushConnected>(events, print, [](const PushConnected& e) { return "[push] connected " + e.installation; }));
    c.push_back(
        Line<PushDisconnected>(events, print, [](const PushDisconnected& e) { return "[push] disconnected: " + e.why; }));
    c.push_back(Line<PushOff>(events, print, [](const PushOff& e) { return "[push] off: " + e.why; }));
    // Key and value are joined by "=" without spaces, so a reader should split at the first "=" as
    // long as keys contain none.
    c.push_back(Line<PushTagStored>(
        events, print, [](const PushTagStored& e) { return "[push] tag " + e.key + "=" + e.value; }));
    c.push_back(Line<PushNotificationReceived>(events, print, [](const PushNotificationReceived& e) {
        return "[push] notification " + e.id + " \"" + e.body + "\"";
    }));
    c.push_back(Line<PushedPuzzleArrived>(
        events, print, [](const PushedPuzzleArrived& e) { return "[push] puzzle received " + e.id; }));
    // The reason follows a colon. Unlike the arrival line above, this one does not contain the
    // word "puzzle".
    c.push_back(Line<PushPuzzleRefused>(
        events, print, [](const PushPuzzleRefused& e) { return "[push] refused " + e.id + ": " + e.why; }));
    AddHouseWorldLines(events, print);
}

// Called at the end of WardrobeLines, which is how the constructor reaches it.
void HappeningLines::AddHouseWorldLines(engine::EventBus& events, const Printer& print) {
    auto& c = connections_;
    c.push_back(Line<LookStarted>(
        events, print, [](const LookStarted& e) { return "[look] " + e.target + " " + NumberText(e.seconds); }));
    c.push_back(Line<LookIdle>(events, print, [](const LookIdle&) { return std::string("[look] idle"); }));
    // Spawning and landing name a spot after the bug; taking off and leaving give the name alone.
    c.push_back(Line<BugSpawned>(
        events, print, [](const BugSpawned& e) { return "[bug] spawned " + e.name + " " + e.spot; }));
    c.push_back(
        Line<BugLanded>(events, print, [](const BugLanded& e) { return "[bug] landed " + e.name + " " + e.spot; }));
    c.push_back(Line<BugTookOff>(events, print, [](const BugTookOff& e) { return "[bug] took off " + e.name; }));
    // The plus is fixed text, unlike in the [gems] line. With 2 gems, count 3 and cap 10 the line
    // reads "[bug] caught NAME +2 gems (3 of 10 today)".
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
    // Arrival prints the bare view name, so a move shows as "[camera] moving to VIEW" and then
    // "[camera] VIEW".
    c.push_back(Line<CameraArrived>(events, print, [](const CameraArrived& e) { return "[camera] " + e.view; }));
    c.push_back(Line<HouseLoadFailed>(
        events, print, [](const HouseLoadFailed& e) { return "[notice] the house cannot be loaded: " + e.reason; }));
}

}  // namespace lumi
