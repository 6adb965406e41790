/*
 * Lays out one chat log entry and passes its thumbs on to the conversation client. Start sets the
 * parent's width once, while Update keeps fitting its height to the text. The feedback calls carry
 * nothing of this entry's text.
 */
#include "conversation/ChatMessageController.h"

#include "conversation/ChatScriptManager.h"
#include "engine/GameObject.h"
#include "engine/Screen.h"

namespace lumi {

namespace {
const std::string kNoText;
}

void ChatMessageController::ConnectButtons() {
    // The Connected() test keeps a second call from connecting the button twice, which would send
    // feedback twice per tap.
    if (auto* up = responsePos.Get(); up && !positive_.Connected())
        positive_ = up->onClick.Connect([this] { PositiveResponse(); });
    if (auto* down = responseNeg.Get(); down && !negative_.Connected())
        negative_ = down->onClick.Connect([this] { NegativeResponse(); });
}

// Null when the entry has no parent or the parent has no RectTransform; callers then skip the
// layout.
engine::RectTransform* ChatMessageController::ParentRect() const {
    engine::Transform* parent = gameObject()->transform().parent();
    return parent ? parent->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
}

void ChatMessageController::Start() {
    ConnectButtons();
    if (auto* parent = ParentRect()) {
        // Screen width in units of a 2560 high layout, less 100: 1080 by 1920 gives 1440 - 100 =
        // 1340. The casts keep the ratio from being an integer division.
        float width = static_cast<float>(engine::Screen::Current().width) /
                          static_cast<float>(engine::Screen::Current().height) * 2560.0f -
                      100.0f;
        parent->SetSize({width, parent->rect().height});
    }
}

void ChatMessageController::Update() {
    auto* parent = ParentRect();
    auto* text = textPanel.Get();
    // Repeated each frame because the text's height can change after Start.
    if (parent && text) parent->SetSize({parent->rect().width, text->rect().height + 5.0f});
    if (auto* face = facePanel.Get()) face->anchoredPosition.x = isResponse ? 20.0f : -20.0f;
}

void ChatMessageController::PositiveResponse() {
    if (auto* client = ChatScriptManager::Instance()) client->SendPositiveFeedback();
}

void ChatMessageController::NegativeResponse() {
    if (auto* client = ChatScriptManager::Instance()) client->SendNegativeFeedback();
}

const std::string& ChatMessageController::text() const {
    auto* t = MessageText.Get();
    // Returns a reference, so the fallback has to be a string that outlives the call.
    return t ? t->text : kNoText;
}

}  // namespace lumi
