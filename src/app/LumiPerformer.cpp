/*
 * Carries out a reply by forwarding its speech, clips, movement, mood, text and gems to whichever
 * controllers exist at that moment. No controller is kept between calls, so a scene change leaves
 * no stale pointer here. Starting speech goes through `Instance()`, while asking about it or
 * stopping it uses `ExistingSpeaker()`.
 */
#include "app/LumiPerformer.h"

#include "avatar/AvatarActionController.h"
#include "avatar/AvatarMoodController.h"
#include "avatar/AvatarParalangController.h"
#include "avatar/AvatarSpeechController.h"
#include "conversation/UIChatController.h"
#include "core/ApplicationManager.h"
#include "engine/Engine.h"

namespace lumi {

namespace {
// Looked up without creating one: a speaker that went away has stopped speaking.
AvatarSpeechController* ExistingSpeaker() {
    // Checked before the search, so that nothing is looked up in the engine during quit.
    if (AvatarSpeechController::applicationIsQuitting()) return nullptr;
    return engine::Engine::Current().FindObjectOfType<AvatarSpeechController>();
}
}  // namespace

void LumiPerformer::Speak(const std::string& text) {
    auto* speech = AvatarSpeechController::Instance();
    if (!speech) return;
    // With the chat open her words are in the log; a bubble would say them twice.
    auto* manager = ApplicationManager::Instance();
    // Without a chat panel there is no bubble. With a panel but no manager the bubble shows, since
    // only a manager can report an open chat.
    bool showBubble = UIChatController::instance() && !(manager && manager->isAvatarChatting);
    speech->Speak(text, showBubble);
}

void LumiPerformer::PlayClip(const std::string& clipName) {
    auto* speech = AvatarSpeechController::Instance();
    auto* paralang = AvatarParalangController::Instance();
    if (speech && paralang) speech->PlayClip(paralang->LoadPharesSound(clipName));
}

// A missing speaker counts as silent, so a caller waiting for speech to end is not held up.
bool LumiPerformer::IsSpeaking() const {
    auto* speech = ExistingSpeaker();
    return speech && speech->isAvatarSpeaking;
}

void LumiPerformer::StopSpeaking() {
    if (auto* speech = ExistingSpeaker()) speech->StopAllMusicAndSpeak();
}

void LumiPerformer::PlayAnimation(const std::string& name, int layer) {
    if (auto* action = AvatarActionController::Instance()) action->PlayAnimation(name, layer);
}

void LumiPerformer::PlayEmote(const std::string& name, float value, float seconds) {
    if (auto* action = AvatarActionController::Instance()) action->PlayEmote(name, value, seconds);
}

void LumiPerformer::SetMood(int r, int g, int b, int a, float windForce, float windTime) {
    if (auto* mood = AvatarMoodController::Instance()) mood->SetNewMoodColor(r, g, b, a, windForce, windTime);
}

void LumiPerformer::PostChatText(const std::string& text) {
    if (auto* chat = UIChatController::instance()) chat->BotResponse(text);
}

// Exactly one branch runs, so a reward is credited once: through the panel if there is one,
// directly if not. Chat text, by contrast, is dropped without a panel.
void LumiPerformer::AwardGems(int count) {
    if (auto* chat = UIChatController::instance())
        chat->IncreateChatReward(count);
    else
        UIChatController::CreditWithoutFlight(count);
}

}  // namespace lumi
