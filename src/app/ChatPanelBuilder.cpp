/*
 * Builds the chat panel's tree of UI objects in code and wires it to a UIChatController. Build
 * creates a new panel under a parent, while BuildInto fills one that exists already; both end in
 * the same layout. The children are made first, then the controller is added and its fields are
 * pointed at them. Log entries are not built here but by callbacks handed to the controller, which
 * make a row under whatever parent they are given.
 */
#include "app/ChatPanelBuilder.h"

#include "app/ChatFacePicture.h"

#include "app/RecordAudioPanel.h"

#include "conversation/ChatFaceCamera.h"
#include "conversation/ChatFaceTexture.h"
#include "conversation/ChatMessageController.h"
#include "conversation/UIChatController.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace lumi {

using engine::Button;
using engine::GameObject;
using engine::RectTransform;

namespace {

using engine::UiBuild;

RectTransform* Place(const std::string& name, RectTransform* parent, glm::vec2 position, glm::vec2 size) {
    return UiBuild::Place(name, parent, position, size);
}

// A background that also catches taps, so the control under it receives them.
engine::Image* Backdrop(RectTransform& box, glm::vec4 colour) { return UiBuild::Fill(box, colour); }

engine::Text* Label(const std::string& name, RectTransform* parent, glm::vec2 position, glm::vec2 size,
                    const std::string& text, int fontSize) {
    return UiBuild::Label(name, parent, position, size, text, fontSize);
}

Button* MakeButton(const std::string& name, RectTransform* parent, glm::vec2 position, glm::vec2 size,
                   const std::string& text, int fontSize) {
    return UiBuild::MakeButton(name, parent, position, size, text, fontSize);
}

// The panel on the right of the 1280x720 landscape screen, leaving the left for Lumi.
constexpr glm::vec2 kPanelSize{600, 700};
// Measured from the screen's middle: 330 with half the width, 300, spans 30 to 630, which leaves
// 10 to the right edge at 640. The height of 700 leaves 10 above and below.
constexpr glm::vec2 kPanelCentre{330, 0};
// Narrower than the 580 of the scroll view that holds the entries.
constexpr float kEntryWidth = 560;

// One log entry: a row holding the message panel with its text, the face and two buttons.
GameObject* MakeEntry(RectTransform& content, bool isResponse) {
    auto* row = Place(isResponse ? "ChatResponse" : "ChatRequest", &content, {0, 0}, {kEntryWidth, 80});
    auto* textPanel = Place("TextPanel", row, {0, 0}, {460, 70});
    Backdrop(*textPanel, isResponse ? glm::vec4(1.0f, 0.93f, 0.85f, 1.0f) : glm::vec4(0.88f, 0.93f, 1.0f, 1.0f));
    auto* label = Place("MessageText", textPanel, {0, 0}, {440, 60});
    auto* face = Place("FacePanel", row, {0, 0}, {60, 60});
    auto* entry = row->gameObject()->AddComponent<ChatMessageController>();
    entry->MessageText = label->gameObject()->AddComponent<engine::Text>();
    entry->MessageText->fontSize = 18;
    entry->MessageText->color = {0.2f, 0.12f, 0.06f, 1.0f};  // dark on the light bubble
    entry->textPanel = textPanel;
    entry->facePanel = face;
    entry->isResponse = isResponse;
    if (isResponse) {
        entry->responsePos = MakeButton("ThumbsUp", row, {220, -20}, {36, 36}, "", 0);
        entry->responseNeg = MakeButton("ThumbsDown", row, {260, -20}, {36, 36}, "", 0);
        // The component was added before its buttons existed, so connecting them is a step of its
        // own, taken once both fields are set. Requests have no buttons and skip it.
        entry->ConnectButtons();
    }
    return row->gameObject();
}

}  // namespace

UIChatController* ChatPanelBuilder::Build(RectTransform& parent, const std::string& name) {
    return BuildInto(*Place(name, &parent, kPanelCentre, kPanelSize));
}

// Call it once per panel: each call adds a whole new set of children and another controller.
UIChatController* ChatPanelBuilder::BuildInto(RectTransform& panelRect) {
    RectTransform* panel = &panelRect;
    // Place and size are set here as well, so a panel handed in by a caller ends up where Build
    // would have put it.
    panel->anchoredPosition = kPanelCentre;
    panel->sizeDelta = kPanelSize;
    Backdrop(*panel, {1.0f, 1.0f, 1.0f, 0.85f});
    // Children first, then the controller, so its Awake finds them in place.
    auto* input = Place("SendField", panel, {-50, -315}, {480, 60});
    Backdrop(*input, {1.0f, 1.0f, 1.0f, 1.0f});
    auto* field = input->gameObject()->AddComponent<engine::InputField>();
    field->textComponent = Label("Text", input, {0, 0}, {460, 50}, "", 20);
    auto* send = MakeButton("SendButton", panel, {245, -315}, {90, 60}, "Send", 20);

    auto* view = Place("Scroll View", panel, {0, 10}, {580, 580});
    Backdrop(*view, {0.97f, 0.95f, 0.92f, 1.0f});
    auto* content = Place("Content", view, {0, 0}, {580, 580});
    // Held to the view's top-left corner: entries keep their own width and read from the left
    // edge, whatever width the log's rows give the content.
    content->anchorMin = content->anchorMax = {0.0f, 1.0f};
    // The pivot matches the anchor, so the top-left corner stays put when the content changes size
    // and the log extends downwards.
    content->pivot = {0.0f, 1.0f};
    auto* layout = content->gameObject()->AddComponent<engine::VerticalLayoutGroup>();  // entries stack, the log grows
    layout->childControlWidth = false;
    layout->spacing = 8;
    auto* scroll = view->gameObject()->AddComponent<engine::ScrollRect>();
    scroll->content = content;
    scroll->horizontal = false;

    auto* reconnecting = Place("ReconnectingPanel", panel, {0, 0}, {500, 240});
    Backdrop(*reconnecting, {0.2f, 0.2f, 0.25f, 0.95f});
    Label("Message", reconnecting, {0, 40}, {460, 100}, "Reconnecting...", 24);
    auto* cancel = MakeButton("CancelButton", reconnecting, {0, -70}, {200, 60}, "Cancel", 20);
    // Starts hidden; the controller receives this object below as its ReconnectingPanel.
    reconnecting->gameObject()->SetActive(false);

    auto* balance = Place("Balance", panel, {220, 320}, {140, 44});
    auto* mic = MakeButton("MicButton", panel, {-240, 320}, {100, 44}, "Speak", 20);
    RecordAudioPanel::Register(*mic);
    // Her face close up, as the face camera of the scene in front draws it.
    auto* camera = engine::UiBuild::Place("FaceCamera", panel, {60, 300}, {110, 110})->gameObject();
    auto* face = camera->AddComponent<ChatFaceCamera>();
    // Only the starting picture: ChatFacePicture chooses between the menu's and the house's in its
    // LateUpdate.
    camera->AddComponent<engine::Image>()->texture = ChatFaceTexture::Menu();
    // Added after the Image, because its Awake looks that Image up to switch it off until a camera
    // draws the picture.
    camera->AddComponent<ChatFacePicture>();
    // The whole object starts off, with the face camera component and the picture on it; the
    // controller is given the former as FaceCameraObject.
    camera->SetActive(false);

    // Its Awake can find the children built above, but must not count on the fields, which are
    // assigned only after it has been added.
    auto* chat = panel->gameObject()->AddComponent<UIChatController>();
    chat->sendField = field;
    chat->contentTransform = content;
    chat->scrollRect = scroll;
    // The same object as contentTransform, so replacing the content means setting both fields and
    // the scroll view's.
    chat->contentPanel = content;
    // These callbacks capture nothing and take the parent as an argument, so they stay valid after
    // this function returns.
    chat->ChatRequest = [](RectTransform& parentRect) { return MakeEntry(parentRect, false); };
    chat->ChatResponse = [](RectTransform& parentRect) { return MakeEntry(parentRect, true); };
    chat->rubyFly = [](RectTransform& parentRect) {
        auto* gem = Place("RubyFly", &parentRect, {0, 0}, {48, 48});
        gem->gameObject()->AddComponent<engine::Image>()->sprite = "ruby";
        return gem;
    };
    chat->BalanceObject = balance;
    chat->ReconnectingPanel = reconnecting->gameObject();
    chat->FaceCameraObject = face;
    chat->MicIconObject = mic->gameObject();
    chat->ClaimTrans = {0.0f, 0.0f};
    // The click handlers hold a Ref instead of the bare pointer: it tests false once the
    // controller is gone, and a tap then does nothing.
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
