/*
 * Drives the chat panel between the user, the conversation client and the log. The send button,
 * the end of an edit and a closing punctuation mark lead to Submit, which checks the length, adds
 * the line to the log and hands it to the client; replies enter through BotResponse. Both
 * directions meet in AddEntry, which trims the log, raises ChatLinePosted and asks LateUpdate to
 * scroll. Opening and closing the panel switch the chatting flag and the face close-up and report
 * the time to the server. ServerPoster drives the reconnecting notice through instance().
 */
#include "conversation/UIChatController.h"

#include "conversation/ChatEvents.h"
#include "conversation/ChatFaceCamera.h"
#include "conversation/ChatGreeting.h"
#include "conversation/ChatMessageController.h"
#include "conversation/ChatScriptManager.h"
#include "core/ApplicationManager.h"
#include "engine/GameObject.h"
#include "engine/Tween.h"
#include "engine/Waits.h"
#include "platform/device/LocalDateTime.h"
#include "platform/services/Services.h"
#include "script/ReplyPerformer.h"

namespace lumi {

using engine::Log;

namespace {
// The latest panel of one run, kept on the engine.
struct LatestChatPanel {
    engine::Ref<UIChatController> panel;
};
engine::Ref<UIChatController>& Latest() { return engine::Engine::Current().RunState<LatestChatPanel>().panel; }

std::string ShortTimeNow() {
    auto& services = platform::Services::Current();
    return ClientEvent::EventValue(platform::LocalDateTime::Now().FormatShortTime(services.culture));
}
}  // namespace

UIChatController* UIChatController::instance() { return Latest().Get(); }

void UIChatController::Awake() {
    Latest() = this;
    if (auto* mic = MicIconObject.Get()) mic->SetActive(true);
    if (auto* field = sendField.Get()) {
        endEdit_ = field->onEndEdit.Connect([this](const std::string& text) { OnEditEnd(text); });
        valueChanged_ = field->onValueChanged.Connect([this](const std::string& text) { OnValueChanged(text); });
    }
}

void UIChatController::OnDestroy() {
    // A newer panel may have registered in the meantime; its entry must stay.
    if (Latest().Get() == this) Latest().Reset();
}

ReplyPerformer* UIChatController::Performer() {
    if (ChatScriptManager::applicationIsQuitting()) return nullptr;
    auto* client = engine::Engine::Current().FindObjectOfType<ChatScriptManager>();
    return client ? client->performer : nullptr;
}

bool UIChatController::InHouse() {
    auto* manager = ApplicationManager::applicationIsQuitting() ? nullptr : ApplicationManager::Instance();
    return manager && manager->currentSceneName == ApplicationManager::kHouseScene;
}

void UIChatController::OnEnable() {
    ScrollToNewest();  // the log may have grown (or moved in) while the panel was closed
    auto* manager = ApplicationManager::Instance();
    // Chatting first: the greeting is then heard with the panel open, without a bubble.
    if (manager) manager->isAvatarChatting = true;
    if (InHouse() && manager)
        if (auto* performer = Performer()) ChatGreeting::GreetOnce(*manager, *performer);
    if (auto* client = ChatScriptManager::Instance())
        client->ClientEventList.SetVariableOnServer("user_open_chat", ShortTimeNow());
    ShowReconnectingMessage(false);
    if (auto* face = FaceCameraObject.Get()) {
        face->gameObject()->SetActive(true);
        // Flag and camZ go together: 0.6 with false, 0.4 with true. ZoomInFaceCamera relies on the
        // pair when it toggles.
        isZoomIn = false;
        face->camZ = 0.6f;
    }
}

void UIChatController::OnDisable() {
    reward_.CreditUnfinished();
    // Instance() is asked for only while the application is not quitting, here and for the client
    // below.
    if (!ApplicationManager::applicationIsQuitting())
        if (auto* manager = ApplicationManager::Instance()) manager->isAvatarChatting = false;
    if (!ChatScriptManager::applicationIsQuitting())
        if (auto* client = ChatScriptManager::Instance())
            client->ClientEventList.SetVariableOnServer("user_close_chat", ShortTimeNow());
    if (InHouse())
        if (auto* performer = Performer()) performer->StopSpeaking();
    if (auto* face = FaceCameraObject.Get()) face->gameObject()->SetActive(false);
}

// Drops other characters instead of replacing them: "Hi, it's me!" becomes "Hi its me". It works
// byte by byte, so a UTF-8 "é" vanishes whole.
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
    // Typing the closing mark sends the line without a further key: "Hi." has 3 bytes and goes, a
    // lone "?" waits.
    if (text.size() > 1 && (text.back() == '.' || text.back() == '?' || text.back() == '!')) Submit(text);
}

void UIChatController::Submit(const std::string& text) {
    // Also stops the empty text that an end-of-edit event may carry after a send has cleared the
    // field.
    if (text.size() <= 1) return;
    // Refused here, the text stays in the field to be shortened.
    if (auto* client = ChatScriptManager::Instance(); client && client->RefuseTooLong(CleanText(text))) return;
    SendChatString(text);
    // Without notification, so that clearing does not come back through OnValueChanged.
    if (auto* field = sendField.Get()) field->SetTextWithoutNotify("");
    // The sent log keeps the text as typed, while the panel and the server get the cleaned form.
    ChatScriptManager::sendChatLog().push_back(text);
}

void UIChatController::SendChatString(const std::string& chatStr) {
    std::string clean = CleanText(chatStr);
    AddEntry(clean, false);
    if (auto* client = ChatScriptManager::Instance()) client->SendTextToURL(clean);
}

void UIChatController::BotResponse(const std::string& data) {
    ChatScriptManager::receiveChatLog().push_back(data);
    AddEntry(data, true);
}

void UIChatController::AddEntry(const std::string& text, bool isResponse) {
    auto* content = contentTransform.Get();
    const EntryFactory& make = isResponse ? ChatResponse : ChatRequest;
    if (content && make) {
        // The factory may return null; the line is then left out of the log but still announced
        // below.
        if (engine::GameObject* entry = make(*content)) {
            if (auto* message = entry->GetComponentInChildren<ChatMessageController>(true))
                if (auto* label = message->MessageText.Get()) label->text = text;
            logQueue.push_back(entry);
            // Runs after the push: with a limit of 20, the twentieth entry pushes out the first,
            // leaving 19.
            if (static_cast<int>(logQueue.size()) >= totalMessageLogs) {
                if (auto* oldest = logQueue.front().Get()) engine::Object::Destroy(oldest);
                logQueue.pop_front();
            }
        }
    }
    if (!isResponse)
        if (auto* field = sendField.Get()) field->SetTextWithoutNotify("");
    engine::Engine::Current().Events().Raise(ChatLinePosted{isResponse, text});
    ScrollToNewest();
}

void UIChatController::LateUpdate() {
    // ScrollToNewest sets 3, so three frames are pinned and then the user can scroll freely again.
    if (scrollFrames_ <= 0) return;
    --scrollFrames_;
    if (auto* scroll = scrollRect.Get()) scroll->SetNormalizedPosition({0.0f, 0.0f});
}

void UIChatController::ShowReconnectingMessage(bool show, bool cancelled) {
    if (auto* panel = ReconnectingPanel.Get()) panel->SetActive(show);
    auto& events = engine::Engine::Current().Events();
    // Repeated calls with the same value raise nothing. Show, show, then hide with cancelled
    // raises ReconnectingChanged{true} once and then just the cancel notice.
    if (show != reconnectingShown_) {
        if (!show && cancelled)
            events.Raise(ConversationNotice{"reconnecting cancelled"});
        else
            events.Raise(ReconnectingChanged{show});
    }
    reconnectingShown_ = show;
}

void UIChatController::CancelReconnecting() {
    // Only sets the flag; ServerPoster sees it at its next check, ends its loop and hides the
    // notice itself.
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
    // Destroyed entries left here would count towards totalMessageLogs and trim the new log too
    // early.
    logQueue.clear();
}

void UIChatController::LookFaceCamera(float /*duration*/) {
    // The house camera turns to the close-up; it arrives with the house camera.
}

void UIChatController::CreditWithoutFlight(int count) { ChatGemReward::CreditWithoutFlight(count); }

void UIChatController::IncreateChatReward(int count) { reward_.Award(count); }

}  // namespace lumi
