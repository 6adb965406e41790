/*
 * Starts the conversation's network work and runs the replies that come back. Texts go through a
 * size check to the poster, feedback goes over the raw channel, and queued events are flushed by
 * Update on a timer. Parse turns a reply into a token tree and RunTree plays it on the performer.
 * The work runs in routines started on this object, so the calls return before it is done.
 */
#include "conversation/ChatScriptManager.h"

#include "conversation/ChatEvents.h"
#include "conversation/RunningCount.h"
#include "conversation/ServerCalls.h"
#include "core/ApplicationManager.h"
#include "core/Timer.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "platform/services/Services.h"
#include "script/ResponseToken.h"

namespace lumi {

using engine::Log;

namespace {
// The chat logs of one run, kept on the engine.
struct ChatLogs {
    std::vector<std::string> sent;
    std::vector<std::string> received;
};
}  // namespace

// Static, yet kept in the engine's run state, so the log belongs to the run and not to an instance
// of this class.
std::vector<std::string>& ChatScriptManager::sendChatLog() {
    return engine::Engine::Current().RunState<ChatLogs>().sent;
}

std::vector<std::string>& ChatScriptManager::receiveChatLog() {
    return engine::Engine::Current().RunState<ChatLogs>().received;
}

void ChatScriptManager::Start() {
    auto& services = platform::Services::Current();
    username = services.deviceId;
    engine::Object::DontDestroyOnLoad(gameObject());
    lastSendTime = engine::Engine::Current().Time().time;
    if (ipAddressList.empty()) {
        Log::Error("No conversation server address is configured (ipAddressList is empty); the chat stays idle");
    } else {
        connectedIPAddress = ipAddressList.front();
    }
    if (auto* image = uiProgressImage.Get()) image->SetFillAmount(0.0f);
    if (auto* button = uiProgressButton.Get()) button->interactable = false;
    if (auto* manager = ApplicationManager::Instance()) manager->isConnected = true;
    // Test mode stops here: no opening post and no house loading.
    if (isTestigMode) return;
    // The opening post has an empty text and goes straight to the poster, past the checks in
    // SendTextToURL. The house loads even when no server is configured.
    Timer::Schedule(this, 2.0f, [this] {
        if (!ipAddressList.empty()) StartRoutine(poster_.Send(""));
        StartRoutine(houseLoader_.Load());
    });
}

void ChatScriptManager::Update() {
    double now = engine::Engine::Current().Time().time;
    // Counted in seconds of engine time. The clock restarts even when the queue was empty, so an
    // event waits for the end of the running cycle, not for a full one of its own.
    if (now - lastSendTime > SendClientEventCycle) {
        // Each queued event reaches the server once, within one cycle: the body is taken now,
        // before the queue empties, so the post carries what was queued.
        if (ClientEventList.isExistEvent()) {
            // Without an event address nothing is posted, but the queue is emptied all the same
            // and does not pile up.
            if (!EventIPAddr.empty()) SendEventToURL();
            ClientEventList.CleanEvent();
        }
        lastSendTime = now;
    }
}

bool ChatScriptManager::RefuseTooLong(const std::string& text) {
    // Measures the whole encoded form body, not the text, since escaping makes it longer. Exactly
    // 8192 bytes still pass; 8193 are refused.
    const std::size_t size = poster_.Body(text).size();
    if (size <= kMaxFormBytes) return false;
    Log::Warning("A post of " + std::to_string(size) + " bytes is longer than the server takes (" +
                 std::to_string(kMaxFormBytes) + "); the message is not sent");
    engine::Engine::Current().Events().Raise(ConversationNotice{"message too long"});
    return true;
}

void ChatScriptManager::SendTextToURL(const std::string& text) {
    // Checked before the server list, so the user gets the length notice even when no server is
    // configured.
    if (RefuseTooLong(text)) return;
    if (ipAddressList.empty()) {
        Log::Error("No conversation server address is configured; the message is not sent");
        return;
    }
    StartRoutine(poster_.Send(text));
}

engine::RoutineOf<bool> ChatScriptManager::FindAvailableServer() { return poster_.FindAvailableServer(); }

bool ChatScriptManager::Parse(const std::string& response) {
    if (!performer) {
        Log::Error("No performer is set for the replies; the reply is dropped");
        return false;
    }
    auto tree = ResponseToken::Build(response);
    // No tree could be built from the reply, so nothing runs and the caller learns it was dropped.
    if (!tree) return false;
    auto* manager = ApplicationManager::Instance();
    bool inHouse = manager && manager->currentSceneName == ApplicationManager::kHouseScene;
    // Outside the house scene, or with no application manager, the tree runs in simple mode; test
    // mode keeps the full one anywhere.
    if (!inHouse && !isTestigMode) tree->SetSimpleMode(true);
    StartRoutine(RunTree(std::move(tree)));
    return true;
}

// Takes the tree by value so that the routine's frame owns it until DoAction has finished. The
// performer must be set by the time this runs, which Parse checks first.
engine::Routine ChatScriptManager::RunTree(std::unique_ptr<ResponseToken> tree) {
    RunningCount running(runningReplies_);
    co_await tree->DoAction(*performer);
}

void ChatScriptManager::SendDataNoResponse(const std::string& data, const std::string& what) {
    Log::Message("About to connect, no response.");
    StartRoutine(raw_.Exchange(data, what));
}

void ChatScriptManager::SendPositiveFeedback() {
    SendDataNoResponse(":log " + platform::Services::Current().deviceId + " GOODFB", "feedback");
}

void ChatScriptManager::SendNegativeFeedback() {
    SendDataNoResponse(":log " + platform::Services::Current().deviceId + " BADFB", "feedback");
}

// The body is built before the routine starts, so Update may clear the queue right after this
// call.
void ChatScriptManager::SendEventToURL() { StartRoutine(events_.Post(events_.EventBody())); }

void ChatScriptManager::FetchIPData() {
    Log::Message("Check for IP routine. ");
    // The lookup goes on after this returns, so the log line below marks its start, not the
    // arrival of a result.
    StartRoutine(events_.FetchIP());
    Log::Message("Done with IP routine. ");
}

}  // namespace lumi
