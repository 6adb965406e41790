#pragma once

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Ref.h"
#include "engine/ui/Button.h"

#include <glm/vec3.hpp>

namespace lumi {

// The menu scene's screen: the play button (usable once the house has loaded), the chat, and
// the panel that says there is no connection while the conversation server cannot be reached.
class MainMenuController : public engine::Component {
public:
    // The one of this run, or null.
    static MainMenuController* instance();

    engine::Ref<engine::GameObject> cameraObject;
    engine::Ref<engine::GameObject> UICanvas;
    glm::vec3 cameraStartPosition{0.0f};
    engine::Ref<engine::GameObject> connectCanvas;
    engine::Ref<engine::GameObject> noInternetAcessPanel;
    engine::Ref<engine::Button> playButton;
    engine::Ref<engine::GameObject> chatUIObject;
    bool startedGame = false;

    void OnReconnent();
    void OnPlayButtonPressed();
    void ChatButton();
    void CouldNotConnect();

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Connection reconnecting_;
};

}  // namespace lumi
