#pragma once

#include "conversation/ChatGemReward.h"
#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

#include <deque>
#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <string>

namespace lumi {

class ChatFaceCamera;
class ReplyPerformer;

// The chat panel: the input field, the log of its 19 most recent entries, the reconnecting
// notice, the face close-up, the greeting (ChatGreeting) and the gem reward that flies into
// the balance (ChatGemReward). Open while its object is active.
class UIChatController : public engine::Component {
public:
    // The latest panel woken in this run, or null.
    static UIChatController* instance();

    // Makes one log entry under the given container (the entry templates of the scene).
    using EntryFactory = std::function<engine::GameObject*(engine::RectTransform& parent)>;
    // Makes one flying gem under the panel.
    using GemFactory = std::function<engine::RectTransform*(engine::RectTransform& parent)>;

    engine::Ref<engine::InputField> sendField;
    engine::Ref<engine::RectTransform> contentTransform;
    engine::Ref<engine::ScrollRect> scrollRect;
    engine::Ref<engine::RectTransform> contentPanel;
    EntryFactory ChatRequest;
    EntryFactory ChatResponse;
    GemFactory rubyFly;
    engine::Ref<engine::RectTransform> BalanceObject;
    engine::Ref<engine::GameObject> ReconnectingPanel;
    static inline const std::string allowedCharacters =
        "abcdefghijklmnopqrstuvwxyz 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::deque<engine::Ref<engine::GameObject>> logQueue;
    int totalMessageLogs = 20;
    engine::Ref<ChatFaceCamera> FaceCameraObject;
    glm::vec2 ClaimTrans{0.0f};
    engine::Ref<engine::GameObject> MicIconObject;
    bool isZoomIn = false;

    void ButtonSend();
    void OnEditEnd(const std::string& text);
    void OnValueChanged(const std::string& text);
    void SendChatString(const std::string& chatStr);
    void BotResponse(const std::string& data);
    void IncreateChatReward(int count);
    // Gems straight into the balance, for when no panel can show them flying.
    static void CreditWithoutFlight(int count);
    // Hiding it after a cancel says "reconnecting cancelled" rather than "reconnected".
    void ShowReconnectingMessage(bool show, bool cancelled = false);
    bool ReconnectingShown() const { return reconnectingShown_; }
    void CancelReconnecting();
    void ZoomInFaceCamera();
    void ClearChatEntrys();
    void LookFaceCamera(float duration);

    // The text a user line becomes: only the allowed characters are kept.
    static std::string CleanText(const std::string& text);
    // Gem rewards still flying.
    int FlyingGems() const { return reward_.Flying(); }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Holds the log at its newest entry for a few frames after it changed, after the frame's
    // layout has placed the entries (the log's layout runs before this in each frame).
    void LateUpdate() override;

private:
    static bool InHouse();
    // The app's performer, found without creating a client.
    static ReplyPerformer* Performer();
    void Submit(const std::string& text);
    void AddEntry(const std::string& text, bool isResponse);
    void ScrollToNewest() { scrollFrames_ = kScrollFrames; }

    // Long enough for a new entry's own sizing and the layout after it to settle.
    static constexpr int kScrollFrames = 3;
    int scrollFrames_ = 0;

    bool reconnectingShown_ = false;
    ChatGemReward reward_{*this};
    engine::Connection endEdit_;
    engine::Connection valueChanged_;
};

}  // namespace lumi
