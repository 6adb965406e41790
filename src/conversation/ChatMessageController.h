#pragma once

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace lumi {

// One entry of the chat log: its text and the two feedback buttons.
class ChatMessageController : public engine::Component {
public:
    engine::Ref<engine::Text> MessageText;
    engine::Ref<engine::Button> responsePos;
    engine::Ref<engine::Button> responseNeg;
    engine::Ref<engine::RectTransform> textPanel;
    engine::Ref<engine::RectTransform> facePanel;
    bool isResponse = false;

    void PositiveResponse();
    void NegativeResponse();
    const std::string& text() const;
    // Makes the thumbs send their feedback; whoever builds the entry calls it once the buttons
    // are set (Start does it too, for an entry built without). Calling it again changes nothing.
    void ConnectButtons();

protected:
    void Start() override;
    void Update() override;

private:
    engine::RectTransform* ParentRect() const;

    engine::Connection positive_;
    engine::Connection negative_;
};

}  // namespace lumi
