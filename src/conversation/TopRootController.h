#pragma once

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Ref.h"

namespace lumi {

class UIChatController;

// The house scene's user-interface root: hidden until the switch to the house, when it takes
// over the menu's chat history and opens the house chat panel 2 seconds later.
class TopRootController : public engine::Component {
public:
    engine::Ref<UIChatController> uiChatObject;

    // Moves every entry of the old container, in order, into the house panel's log.
    void CopyChatLog(engine::Transform& oldContent);

protected:
    void Awake() override;
    void Start() override;

private:
    void TakeOver();

    engine::Connection sceneSwitched_;
};

}  // namespace lumi
