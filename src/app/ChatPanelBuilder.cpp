#include "app/ChatPanelBuilder.h"

#include "conversation/ChatFaceCamera.h"
#include "conversation/ChatMessageController.h"
#include "conversation/UIChatController.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace lumi {

using engine::Button;
using engine::GameObject;
using engine::RectTransform;

namespace {

RectTransform* Place(const std::string& name, RectTransform* parent, glm::vec2 position, glm::vec2 size) {
    auto* rect = RectTransform::Create(name, parent);
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return rect;
}

// One log entry: a row holding the message panel with its text, the face and two buttons.
GameObject* MakeEntry(RectTransform& content, bool isResponse) {
    auto* row = Place(isResponse ? "ChatResponse" : "ChatRequest", &content, {0, 0}, {1000, 80});
    auto* textPanel = Place("TextPanel", row, {0, 0}, {900, 70});
    auto* label = Place("MessageText", textPanel, {0, 0}, {880, 60});
    auto* face = Place("FacePanel", row, {0, 0}, {60, 60});
    auto* entry = row->gameObject()->AddComponent<ChatMessageController>();
    entry->MessageText = label->gameObject()->AddComponent<engine::Text>();
    entry->textPanel = textPanel;
    entry->facePanel = face;
    entry->isResponse = isResponse;
    if (isResponse) {
        entry->responsePos = Place("ThumbsUp", row, {420, -30}, {40, 40})->gameObject()->AddComponent<Button>();
        entry->responseNeg = Place("ThumbsDown", row, {470, -30}, {40, 40})->gameObject()->AddComponent<Button>();
        entry->ConnectButtons();
    }
    return row->gameObject();
}

}  // namespace

UIChatController* ChatPanelBuilder::Build(RectTransform& parent, const std::string& name) {
    return BuildInto(*Place(name, &parent, {0, 0}, {1080, 1600}));
}

UIChatController* ChatPanelBuilder::BuildInto(RectTransform& panelRect) {
    RectTransform* panel = &panelRect;
    // Children first, then the controller, so its Awake finds them in place.
    auto* input = Place("SendField", panel, {-60, -740}, {900, 90});
    auto* field = input->gameObject()->AddComponent<engine::InputField>();
    field->textComponent = Place("Text", input, {0, 0}, {880, 80})->gameObject()->AddComponent<engine::Text>();
    auto* send = Place("SendButton", panel, {480, -740}, {110, 90})->gameObject()->AddComponent<Button>();

    auto* view = Place("Scroll View", panel, {0, 40}, {1060, 1400});
    auto* content = Place("Content", view, {0, 0}, {1060, 1400});
    content->gameObject()->AddComponent<engine::VerticalLayoutGroup>();  // entries stack, the log grows
    auto* scroll = view->gameObject()->AddComponent<engine::ScrollRect>();
    scroll->content = content;

    auto* reconnecting = Place("ReconnectingPanel", panel, {0, 0}, {700, 300});
    Place("Message", reconnecting, {0, 40}, {660, 120})->gameObject()->AddComponent<engine::Text>()->text =
        "Reconnecting...";
    auto* cancel = Place("CancelButton", reconnecting, {0, -90}, {240, 80})->gameObject()->AddComponent<Button>();
    reconnecting->gameObject()->SetActive(false);

    auto* balance = Place("Balance", panel, {440, 760}, {160, 60});
    auto* camera = GameObject::Create("FaceCamera");
    camera->transform().SetParent(&panel->transform(), false);
    auto* face = camera->AddComponent<ChatFaceCamera>();
    camera->SetActive(false);

    auto* chat = panel->gameObject()->AddComponent<UIChatController>();
    chat->sendField = field;
    chat->contentTransform = content;
    chat->scrollRect = scroll;
    chat->contentPanel = content;
    chat->ChatRequest = [](RectTransform& parentRect) { return MakeEntry(parentRect, false); };
    chat->ChatResponse = [](RectTransform& parentRect) { return MakeEntry(parentRect, true); };
    chat->rubyFly = [](RectTransform& parentRect) {
        auto* gem = Place("RubyFly", &parentRect, {0, 0}, {64, 64});
        gem->gameObject()->AddComponent<engine::Image>()->sprite = "ruby";
        return gem;
    };
    chat->BalanceObject = balance;
    chat->ReconnectingPanel = reconnecting->gameObject();
    chat->FaceCameraObject = face;
    chat->ClaimTrans = {0.0f, 0.0f};
    engine::Ref<UIChatController> ref(chat);
    send->onClick.Subscribe([ref] {
        if (ref) ref->ButtonSend();
    });
    cancel->onClick.Subscribe([ref] {
        if (ref) ref->CancelReconnecting();
    });
    return chat;
}

}  // namespace lumi
