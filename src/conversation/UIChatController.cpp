#include "conversation/UIChatController.h"

#include "avatar/AvatarActionController.h"
#include "avatar/AvatarSpeechController.h"
#include "conversation/ChatFaceCamera.h"
#include "conversation/ChatMessageController.h"
#include "conversation/ChatScriptManager.h"
#include "core/ApplicationManager.h"
#include "engine/GameObject.h"
#include "engine/Tween.h"
#include "engine/Waits.h"
#include "platform/device/LocalDateTime.h"
#include "platform/services/Services.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace lumi {

using engine::Log;

UIChatController* UIChatController::instance = nullptr;

namespace {
std::string ShortTimeNow() {
    auto& services = platform::Services::Current();
    return ClientEvent::EventValue(platform::LocalDateTime::Now().FormatShortTime(services.culture));
}
}  // namespace

void UIChatController::Awake() {
    instance = this;
    if (auto* mic = MicIconObject.Get()) mic->SetActive(true);
    if (auto* field = sendField.Get()) {
        field->onEndEdit.Subscribe([this](const std::string& text) { OnEditEnd(text); });
        field->onValueChanged.Subscribe([this](const std::string& text) { OnValueChanged(text); });
    }
}

void UIChatController::OnDestroy() {
    if (instance == this) instance = nullptr;
}

bool UIChatController::InHouse() {
    auto* manager = ApplicationManager::applicationIsQuitting() ? nullptr : ApplicationManager::Instance();
    return manager && manager->currentSceneName == ApplicationManager::kHouseScene;
}

void UIChatController::OnEnable() {
    auto* manager = ApplicationManager::Instance();
    if (InHouse() && manager && !manager->haven_greeting) {
        // Greets once per run, the first time the house panel opens.
        manager->haven_greeting = true;
        if (auto* speech = AvatarSpeechController::Instance()) speech->Speak("Hey How are you today?", false);
        if (auto* action = AvatarActionController::Instance()) action->PlayAnimation("female-interact-greet", 1);
    }
    if (manager) manager->isAvatarChatting = true;
    if (auto* client = ChatScriptManager::Instance())
        client->ClientEventList.SetVariableOnServer("user_open_chat", ShortTimeNow());
    ShowReconnectingMessage(false);
    if (auto* face = FaceCameraObject.Get()) {
        face->gameObject()->SetActive(true);
        isZoomIn = false;
        face->camZ = 0.6f;
    }
}

void UIChatController::OnDisable() {
    CreditUnfinishedRewards();
    if (!ApplicationManager::applicationIsQuitting())
        if (auto* manager = ApplicationManager::Instance()) manager->isAvatarChatting = false;
    if (!ChatScriptManager::applicationIsQuitting())
        if (auto* client = ChatScriptManager::Instance())
            client->ClientEventList.SetVariableOnServer("user_close_chat", ShortTimeNow());
    // Looked up without creating: the panel also closes while the app shuts down.
    if (InHouse())
        if (auto* speech = engine::Engine::Current().FindObjectOfType<AvatarSpeechController>())
            speech->StopAllMusicAndSpeak();
    if (auto* face = FaceCameraObject.Get()) face->gameObject()->SetActive(false);
}

std::string UIChatController::CleanText(const std::string& text) {
    std::string clean;
    for (char c : text)
        if (allowedCharacters.find(c) != std::string::npos) clean += c;
    return clean;
}

void UIChatController::ButtonSend() {
    if (auto* field = sendField.Get()) Submit(field->text());
}

void UIChatController::OnEditEnd(const std::string& text) { Submit(text); }

void UIChatController::OnValueChanged(const std::string& text) {
    if (text.size() > 1 && (text.back() == '.' || text.back() == '?' || text.back() == '!')) Submit(text);
}

void UIChatController::Submit(const std::string& text) {
    if (text.size() <= 1) return;
    SendChatString(text);
    if (auto* field = sendField.Get()) field->SetTextWithoutNotify("");
    ChatScriptManager::sendChatLog.push_back(text);
}

void UIChatController::SendChatString(const std::string& chatStr) {
    std::string clean = CleanText(chatStr);
    AddEntry(clean, false);
    if (auto* client = ChatScriptManager::Instance()) client->SendTextToURL(clean);
}

void UIChatController::BotResponse(const std::string& data) {
    ChatScriptManager::receiveChatLog.push_back(data);
    AddEntry(data, true);
}

void UIChatController::AddEntry(const std::string& text, bool isResponse) {
    auto* content = contentTransform.Get();
    const EntryFactory& make = isResponse ? ChatResponse : ChatRequest;
    if (content && make) {
        if (engine::GameObject* entry = make(*content)) {
            if (auto* message = entry->GetComponentInChildren<ChatMessageController>(true))
                if (auto* label = message->MessageText.Get()) label->text = text;
            logQueue.push_back(entry);
            if (static_cast<int>(logQueue.size()) >= totalMessageLogs) {
                if (auto* oldest = logQueue.front().Get()) engine::Object::Destroy(oldest);
                logQueue.pop_front();
            }
        }
    }
    if (!isResponse)
        if (auto* field = sendField.Get()) field->SetTextWithoutNotify("");
    platform::Services::Report(std::string("[chat] ") + (isResponse ? "Lumi: " : "You: ") + text);
    if (gameObject()->activeInHierarchy()) StartRoutine(ScrollToBottom());
}

engine::Routine UIChatController::ScrollToBottom() {
    co_await engine::NextFrame();
    if (auto* scroll = scrollRect.Get()) scroll->SetNormalizedPosition({0.0f, 0.0f});
    co_await engine::NextFrame();
    if (auto* scroll = scrollRect.Get()) scroll->SetNormalizedPosition({0.0f, 0.0f});
}

void UIChatController::ShowReconnectingMessage(bool show) {
    if (auto* panel = ReconnectingPanel.Get()) panel->SetActive(show);
    if (show && !reconnectingShown_) platform::Services::Report("[notice] reconnecting");
    if (!show && reconnectingShown_) platform::Services::Report("[notice] reconnected");
    reconnectingShown_ = show;
}

void UIChatController::CancelReconnecting() {
    if (auto* client = ChatScriptManager::Instance()) client->cancelReconnecting = true;
}

void UIChatController::ZoomInFaceCamera() {
    auto* face = FaceCameraObject.Get();
    if (!face) return;
    face->camZ = isZoomIn ? 0.6f : 0.4f;
    isZoomIn = !isZoomIn;
}

void UIChatController::ClearChatEntrys() {
    if (auto* content = contentTransform.Get())
        for (engine::Transform* child : content->gameObject()->transform().children())
            engine::Object::Destroy(child->gameObject());
    logQueue.clear();
}

void UIChatController::LookFaceCamera(float /*duration*/) {
    // The house camera turns to the close-up; it arrives with the house camera.
}

void UIChatController::CreditWithoutFlight(int count) {
    int balance = platform::Services::Current().store->IncreaseFunds("coins", count);
    platform::Services::Report("[gems] +" + std::to_string(count) + " -> " + std::to_string(balance));
}

void UIChatController::IncreateChatReward(int count) {
    // A closed panel cannot show the flight; the gems are credited all the same.
    if (!gameObject()->activeInHierarchy()) return CreditWithoutFlight(count);
    auto& store = *platform::Services::Current().store;
    // Reported when awarded, in the order of the reply; the balance named is the one the
    // flying gems add up to once they have all landed.
    pendingGems_ += count;
    unearnedGems_ += count;
    platform::Services::Report("[gems] +" + std::to_string(count) + " -> " +
                               std::to_string(std::max(0, store.GetFunds("coins") + pendingGems_)));
    StartRoutine(Reward(count));
}

engine::Routine UIChatController::Reward(int count) {
    const int hundreds = count / 100;
    const int tens = (count - 100 * hundreds) / 10;
    const int ones = count - 100 * hundreds - 10 * tens;
    for (auto [n, value] : {std::pair{hundreds, 100}, std::pair{tens, 10}, std::pair{ones, 1}}) {
        for (int i = 0; i < n; ++i) {
            StartRoutine(FlyGem(value));
            co_await engine::WaitForSeconds(0.1);
        }
    }
    co_await engine::WaitForSeconds(0.1);
    unearnedGems_ -= count;
    CountEarned(count);
}

void UIChatController::CountEarned(int count) {
    auto& services = platform::Services::Current();
    int earned = services.store->IncreasePlayerData("gems_earned", count);
    if (services.push) services.push->SendTag("gems_earned", std::to_string(earned));
}

void UIChatController::CreditUnfinishedRewards() {
    // Closing or destroying the panel ends its flights; the gems they carried are still owed.
    if (pendingGems_ > 0) platform::Services::Current().store->IncreaseFunds("coins", pendingGems_);
    if (unearnedGems_ > 0) CountEarned(unearnedGems_);
    pendingGems_ = unearnedGems_ = flyingGems_ = 0;
}

engine::Routine UIChatController::FlyGem(int value) {
    ++flyingGems_;
    auto* panel = gameObject()->GetComponent<engine::RectTransform>();
    engine::RectTransform* gem = rubyFly && panel ? rubyFly(*panel) : nullptr;
    if (gem) {
        glm::vec2 start = ClaimTrans;
        glm::vec2 end = BalanceObject ? BalanceObject->WorldPosition() : start;
        glm::vec2 along = end - start;
        glm::vec2 normal = glm::length(along) > 0.0f ? glm::normalize(glm::vec2(-along.y, along.x)) : glm::vec2(0.0f);
        std::uniform_real_distribution<float> offset(-50.0f, 50.0f);
        glm::vec2 middle = (start + end) * 0.5f + normal * offset(random_);
        gem->SetWorldPosition(start);
        gem->transform().localScale = glm::vec3(0.5f);
        engine::Ref<engine::RectTransform> moving(gem);
        engine::Tween::Value(*gem->gameObject(), 0.0f, 1.0f, 0.5f, [moving, start, middle, end](float t) {
            // The quadratic curve through the middle point's control.
            glm::vec2 p = (1 - t) * (1 - t) * start + 2 * (1 - t) * t * (2.0f * middle - 0.5f * (start + end)) + t * t * end;
            if (auto* g = moving.Get()) g->SetWorldPosition(p);
        });
        engine::Tween::ScaleTo(gem->transform(), glm::vec3(0.7f), 0.5f);
        co_await engine::WaitForSeconds(0.5);
        if (auto* g = moving.Get()) engine::Tween::ScaleTo(g->transform(), glm::vec3(0.0f), 0.15f);
        co_await engine::WaitForSeconds(0.2);
        if (auto* g = moving.Get()) engine::Object::Destroy(g->gameObject());
    } else {
        co_await engine::WaitForSeconds(0.7);
    }
    platform::Services::Current().store->IncreaseFunds("coins", value);
    pendingGems_ -= value;
    --flyingGems_;
}

}  // namespace lumi
